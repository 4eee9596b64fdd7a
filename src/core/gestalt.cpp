// The gestalt similarity ratio, block for block as difflib's SequenceMatcher finds its blocks.
#include <unordered_map>
#include <vector>

#include "core/text.h"

namespace core {
namespace {

struct Block {
  std::size_t a = 0;
  std::size_t b = 0;
  std::size_t size = 0;
};

class BlockFinder {
 public:
  BlockFinder(std::u32string_view a, std::u32string_view b)
      : a_(a), b_(b), run_prev_(b.size() + 1, 0), run_cur_(b.size() + 1, 0) {
    for (std::size_t j = 0; j < b.size(); ++j) positions_[b[j]].push_back(j);
    // Elements more frequent than 1% of a long b are left out of the block search.
    if (b.size() >= 200) {
      const std::size_t limit = b.size() / 100 + 1;
      std::erase_if(positions_, [limit](const auto& entry) { return entry.second.size() > limit; });
    }
  }

  // The longest equal run of a[alo, ahi) and b[blo, bhi): the earliest in a, then in b, among the
  // longest runs of searchable elements, then widened over equal neighbours of any kind.
  Block longest(std::size_t alo, std::size_t ahi, std::size_t blo, std::size_t bhi) {
    Block best{alo, blo, 0};
    // run_prev_[j + 1]: length of the run ending at (i - 1, j).
    for (std::size_t i = alo; i < ahi; ++i) {
      touched_cur_.clear();
      if (const auto found = positions_.find(a_[i]); found != positions_.end()) {
        for (const std::size_t j : found->second) {
          if (j < blo) continue;
          if (j >= bhi) break;
          const std::size_t k = run_prev_[j] + 1;
          run_cur_[j + 1] = k;
          touched_cur_.push_back(j + 1);
          if (k > best.size) best = {i + 1 - k, j + 1 - k, k};
        }
      }
      for (const std::size_t t : touched_prev_) run_prev_[t] = 0;
      std::swap(run_prev_, run_cur_);
      std::swap(touched_prev_, touched_cur_);
    }
    for (const std::size_t t : touched_prev_) run_prev_[t] = 0;
    touched_prev_.clear();
    while (best.a > alo && best.b > blo && a_[best.a - 1] == b_[best.b - 1]) {
      --best.a;
      --best.b;
      ++best.size;
    }
    while (best.a + best.size < ahi && best.b + best.size < bhi && a_[best.a + best.size] == b_[best.b + best.size]) {
      ++best.size;
    }
    return best;
  }

 private:
  std::u32string_view a_;
  std::u32string_view b_;
  std::unordered_map<char32_t, std::vector<std::size_t>> positions_;
  std::vector<std::size_t> run_prev_;
  std::vector<std::size_t> run_cur_;
  std::vector<std::size_t> touched_prev_;
  std::vector<std::size_t> touched_cur_;
};

}  // namespace

double gestalt_ratio(std::u32string_view a, std::u32string_view b) {
  const std::size_t total = a.size() + b.size();
  if (total == 0) return 1.0;
  BlockFinder finder(a, b);
  std::size_t matched = 0;
  struct Span {
    std::size_t alo, ahi, blo, bhi;
  };
  std::vector<Span> pending{{0, a.size(), 0, b.size()}};
  while (!pending.empty()) {
    const Span s = pending.back();
    pending.pop_back();
    const Block block = finder.longest(s.alo, s.ahi, s.blo, s.bhi);
    if (block.size == 0) continue;
    matched += block.size;
    if (s.alo < block.a && s.blo < block.b) pending.push_back({s.alo, block.a, s.blo, block.b});
    if (block.a + block.size < s.ahi && block.b + block.size < s.bhi) {
      pending.push_back({block.a + block.size, s.ahi, block.b + block.size, s.bhi});
    }
  }
  return 2.0 * static_cast<double>(matched) / static_cast<double>(total);
}

double gestalt_ratio(std::string_view a_utf8, std::string_view b_utf8) {
  return gestalt_ratio(decode_utf8_lossy(a_utf8), decode_utf8_lossy(b_utf8));
}

}  // namespace core
