#include "reports/record_streams.h"

#include "reports/text_forms.h"

namespace reports {

std::unique_ptr<OutputStream> open_lines(const OutputPath& folder, std::string_view name) {
  OpenOptions options;
  options.line_buffering = true;
  return folder.join(name)->open(options);
}

std::unique_ptr<OutputStream> open_table(const OutputPath& folder, std::string_view name,
                                         const std::vector<std::string_view>& columns) {
  OpenOptions options;
  options.encoding = "utf-8-sig";
  options.translate_newlines = false;
  options.line_buffering = true;
  std::unique_ptr<OutputStream> table = folder.join(name)->open(options);
  table->write(csv_header(columns));
  return table;
}

void close_quietly(std::unique_ptr<OutputStream>& stream) {
  if (!stream) return;
  try {
    stream->close();
  } catch (...) {}
}

void publish(const OutputPath& temporary, const OutputPath& target, std::string_view text) {
  temporary.write_text(text);
  temporary.replace(target);
}

}  // namespace reports
