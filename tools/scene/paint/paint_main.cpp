// qf-paint <out.png> [options]: writes one painted frame.
//   --word NAME[@X,Y]   a HUD word at its default place or at X,Y (repeatable)
//   --choice            the keep-or-release dialog;  --inventory-full  with its orange band
//   --cast-ready        the options element and the cast-ready prompt
//   --aim white|red     the aim dot
//   --food normal|low  --water normal|low       the need chips (low: red)
//   --offer             the offer prompt (Y cap left, N cap right);  --offer-swapped  N left, Y right
//   --offer-shift X,Y   moves the prompt
//   --trap TOP,BOTTOM,MARKER[,ROWS]  the trap strip: green zone rows, the marker's first row and height
//   --no-stripe         the trap strip without its bright stripe
//   --title TEXT        a line of the catch title (once for the name, again for the weight)
//   --title-shift X,Y   moves the catch title
//   --loss TEXT[@X,Y]   a line of the lower-left message area, at its default place or at X,Y
//   --rod-warning[=X,Y]  the not-assembled warning at its place or with its corner at X,Y
//   --rod-menu ready|missing  the equipment menu;  --rod-message TEXT  its missing-parts line
//   --rod-empty PART    the empty-slot icon in slot PART (2 sinker, 3 hook, 4 bait; repeatable)
//   --rod-list SLOT:ROWS  the item list under slot SLOT; ROWS letters: i item, t trash,
//                       w worms, b bread, c corn
//   --rod-tooltip TEXT@X,Y  an item's name under the cursor
//   --inventory         the inventory screen (both grids and readouts)
//   --fish COL,ROW,KIND[,DX,DY]   a fish icon (kind 0..4) in a pockets cell, moved by DX,DY
//   --item COL,ROW  --backpack-item COL,ROW   a non-fish item in a pockets or backpack cell
//   --pockets-weight TEXT  --backpack-weight TEXT   the readouts ("used/limit")
//   --noise SIGMA  --distractors N  --brightness B  --seed N  --window WxH  --background PNG
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "platform/files.h"
#include "scene/scene.h"

namespace {

scene::WordPlacement parse_word(const std::string& text) {
  const auto at = text.find('@');
  const std::string name = text.substr(0, at);
  if (at == std::string::npos) return {name, scene::default_word_anchor(name)};
  int x = 0, y = 0;
  if (std::sscanf(text.c_str() + at + 1, "%d,%d", &x, &y) != 2)
    throw std::invalid_argument("--word takes NAME or NAME@X,Y");
  scene::word_size(name);  // refuses unknown names
  return {name, {x, y}};
}

scene::ChipLook parse_chip(const std::string& text) {
  if (text == "normal") return scene::ChipLook::normal;
  if (text == "low") return scene::ChipLook::low;
  throw std::invalid_argument("--food and --water take normal|low");
}

scene::TrapStrip parse_trap(const std::string& text) {
  scene::TrapStrip strip;
  const int read = std::sscanf(text.c_str(), "%d,%d,%d,%d", &strip.zone_top, &strip.zone_bottom, &strip.marker_top,
                               &strip.marker_rows);
  if (read < 3) throw std::invalid_argument("--trap takes TOP,BOTTOM,MARKER[,ROWS]");
  return strip;
}

scene::InventoryItem parse_item(const std::string& text, scene::InventoryPlace place, bool fish) {
  scene::InventoryItem item;
  item.place = place;
  const int read = fish ? std::sscanf(text.c_str(), "%d,%d,%d,%d,%d", &item.column, &item.row, &item.fish,
                                      &item.shift.x, &item.shift.y)
                        : std::sscanf(text.c_str(), "%d,%d", &item.column, &item.row);
  if (read < (fish ? 3 : 2) || (fish && read == 4))
    throw std::invalid_argument(fish ? "--fish takes COL,ROW,KIND[,DX,DY]" : "items take COL,ROW");
  return item;
}

scene::Scene parse(const std::vector<std::string>& args) {
  scene::Scene s;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw std::invalid_argument(a + " needs a value");
      return args[++i];
    };
    if (a == "--word") {
      s.words.push_back(parse_word(value()));
    } else if (a == "--choice") {
      s.choice_dialog = true;
    } else if (a == "--inventory-full") {
      s.inventory_full = true;
    } else if (a == "--cast-ready") {
      s.cast_ready = true;
    } else if (a == "--title") {
      s.catch_title.push_back(value());
    } else if (a == "--title-shift") {
      if (std::sscanf(value().c_str(), "%d,%d", &s.catch_title_shift.x, &s.catch_title_shift.y) != 2)
        throw std::invalid_argument("--title-shift takes X,Y");
    } else if (a == "--loss") {
      const std::string& text = value();
      const auto at = text.rfind('@');
      s.loss_message = text.substr(0, at);
      if (at != std::string::npos &&
          std::sscanf(text.c_str() + at + 1, "%d,%d", &s.loss_message_at.x, &s.loss_message_at.y) != 2)
        throw std::invalid_argument("--loss takes TEXT or TEXT@X,Y");
    } else if (a == "--aim") {
      const std::string& colour = value();
      if (colour != "white" && colour != "red") throw std::invalid_argument("--aim white|red");
      s.aim_dot = colour == "white" ? scene::AimDot::white : scene::AimDot::red;
    } else if (a == "--food") {
      s.food_chip = parse_chip(value());
    } else if (a == "--water") {
      s.water_chip = parse_chip(value());
    } else if (a == "--offer") {
      if (!s.offer) s.offer.emplace();
    } else if (a == "--offer-swapped") {
      if (!s.offer) s.offer.emplace();
      s.offer->swapped = true;
    } else if (a == "--offer-shift") {
      if (!s.offer) s.offer.emplace();
      if (std::sscanf(value().c_str(), "%d,%d", &s.offer->shift.x, &s.offer->shift.y) != 2)
        throw std::invalid_argument("--offer-shift takes X,Y");
    } else if (a == "--rod-warning") {
      s.rod_warning = scene::kRodWarningAt;
    } else if (a.rfind("--rod-warning=", 0) == 0) {
      cv::Point at;
      if (std::sscanf(a.c_str() + 14, "%d,%d", &at.x, &at.y) != 2) throw std::invalid_argument("--rod-warning=X,Y");
      s.rod_warning = at;
    } else if (a == "--rod-menu") {
      const std::string look = value();
      if (look != "ready" && look != "missing") throw std::invalid_argument("--rod-menu ready|missing");
      if (!s.rod_menu) s.rod_menu.emplace();
      s.rod_menu->missing = look == "missing";
    } else if (a == "--rod-message") {
      if (!s.rod_menu) s.rod_menu.emplace();
      s.rod_menu->message = value();
    } else if (a == "--rod-empty") {
      const int part = std::stoi(value());
      if (part < 2 || part > 4) throw std::invalid_argument("--rod-empty takes 2, 3 or 4");
      if (!s.rod_menu) s.rod_menu.emplace();
      s.rod_menu->slots[static_cast<std::size_t>(part)] = scene::RodSlotLook::empty;
    } else if (a == "--rod-list") {
      const std::string text = value();
      const auto colon = text.find(':');
      if (colon == std::string::npos) throw std::invalid_argument("--rod-list takes SLOT:ROWS");
      if (!s.rod_menu) s.rod_menu.emplace();
      scene::RodItemList list;
      list.slot = std::stoi(text.substr(0, colon));
      const std::vector<std::string> baits = scene::pictured_baits();
      for (char c : text.substr(colon + 1)) {
        scene::RodItemRow row;
        if (c == 't') row.trash = true;
        if (c == 'w') row.bait = baits[0];
        if (c == 'b') row.bait = baits[1];
        if (c == 'c') row.bait = baits[2];
        list.rows.push_back(row);
      }
      s.rod_menu->list = list;
    } else if (a == "--rod-tooltip") {
      const std::string text = value();
      const auto at = text.rfind('@');
      scene::RodTooltip tip;
      if (at == std::string::npos || std::sscanf(text.c_str() + at + 1, "%d,%d", &tip.at.x, &tip.at.y) != 2)
        throw std::invalid_argument("--rod-tooltip takes TEXT@X,Y");
      tip.name = text.substr(0, at);
      s.rod_tooltip = tip;
    } else if (a == "--trap") {
      const bool stripe = !s.trap || s.trap->stripe;
      s.trap = parse_trap(value());
      s.trap->stripe = stripe;
    } else if (a == "--no-stripe") {
      if (!s.trap) s.trap.emplace();
      s.trap->stripe = false;
    } else if (a == "--inventory") {
      if (!s.inventory) s.inventory.emplace();
    } else if (a == "--fish" || a == "--item" || a == "--backpack-item") {
      if (!s.inventory) s.inventory.emplace();
      const auto place = a == "--backpack-item" ? scene::InventoryPlace::backpack : scene::InventoryPlace::pockets;
      s.inventory->items.push_back(parse_item(value(), place, a == "--fish"));
    } else if (a == "--pockets-weight") {
      if (!s.inventory) s.inventory.emplace();
      s.inventory->pockets_readout = value();
    } else if (a == "--backpack-weight") {
      if (!s.inventory) s.inventory.emplace();
      s.inventory->backpack_readout = value();
    } else if (a == "--noise") {
      s.noise_sigma = std::stod(value());
    } else if (a == "--distractors") {
      s.distractors = std::stoi(value());
    } else if (a == "--brightness") {
      s.brightness = std::stod(value());
    } else if (a == "--seed") {
      s.seed = std::stoull(value());
    } else if (a == "--window") {
      if (std::sscanf(value().c_str(), "%dx%d", &s.window.width, &s.window.height) != 2 || s.window.width <= 0 ||
          s.window.height <= 0)
        throw std::invalid_argument("--window takes WxH");
    } else if (a == "--background") {
      const std::string& file = value();
      s.background = cv::imread(file, cv::IMREAD_COLOR);
      if (s.background.empty()) throw std::invalid_argument("Cannot read " + file);
    } else {
      throw std::invalid_argument("unknown option " + a);
    }
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: qf-paint <out.png> [options]\n");
    return 2;
  }
  try {
    const cv::Mat frame = scene::paint(parse(std::vector<std::string>(argv + 2, argv + argc)));
    std::vector<uchar> bytes;
    if (!cv::imencode(".png", frame, bytes)) throw std::runtime_error("cannot encode the frame");
    platform::write_atomic(argv[1], std::string(bytes.begin(), bytes.end()));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qf-paint: %s\n", e.what());
    return 2;
  }
  return 0;
}
