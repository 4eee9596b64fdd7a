// Pure rules of the input layer: game client names, image names, the key table, scan-code records,
// reference-point mapping.
#include <gtest/gtest.h>

#include <set>

#include "engine/input/keyboard_input.h"
#include "engine/input/windows_input.h"
#include "platform/processes.h"
#include "platform/vk_codes.h"
#include "support/fake_input_injector.h"

namespace {

TEST(GameClientRule, NameDecides) {
  const struct {
    const char* name;
    bool game;
  } cases[] = {
      {"NG_Client_GameProcess.exe", true}, {"ng_client_gameprocess.exe", true}, {"NG_GAMEPROCESS", true},
      {"ng_sim_gameprocess", true},        {"ng_launcher.exe", false},          {"client_gameprocess.exe", false},
      {"xng_gameprocess.exe", false},      {"ng_game_process.exe", false},      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::is_game_client_image(c.name), c.game) << c.name;
}

TEST(ImageName, LastComponentOrTheWindowsProgramOfWine) {
  using namespace std::string_literals;
  const struct {
    std::string exe;
    std::string cmdline;
    std::string name;
  } cases[] = {
      {"/usr/bin/ng_sim_gameprocess", "ng_sim_gameprocess\0--focus\0"s, "ng_sim_gameprocess"},
      // A folder that begins with "ng_" is not the name.
      {"/opt/ng_gameprocess/launcher", "launcher\0"s, "launcher"},
      {"/usr/lib/wine/wine64-preloader", "C:\\Games\\NG\\NG_Client_GameProcess.exe\0-lang\0"s,
       "NG_Client_GameProcess.exe"},
      {"/usr/bin/wine", "Z:/games/ng_gameprocess.exe\0"s, "ng_gameprocess.exe"},
      {"/usr/lib/wine/wine-preloader", ""s, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::image_name_from(c.exe, c.cmdline), c.name) << c.exe;
  EXPECT_FALSE(platform::is_game_client_image(platform::image_name_from("/opt/ng_gameprocess/launcher", "")));
}

TEST(KeyTable, EveryKeyHasOneScanCodeAndOneKeysym) {
  std::set<std::uint32_t> scans;
  std::set<unsigned long> keysyms;
  for (const auto& key : platform::key_table()) {
    if (key.vk == 0x10 || key.vk == 0x11 || key.vk == 0x12) continue;  // generic modifiers repeat a side
    EXPECT_TRUE(scans.insert(key.scan).second) << "scan 0x" << std::hex << key.scan;
    EXPECT_TRUE(keysyms.insert(key.keysym).second) << "keysym 0x" << std::hex << key.keysym;
    EXPECT_EQ(platform::key_by_scan(key.scan), &key);
    EXPECT_EQ(platform::key_by_vk(key.vk), &key);
  }
}

TEST(KeyTable, VirtualKeyToScanCodeDropsThePrefix) {
  const struct {
    int vk;
    std::uint32_t scan;
  } cases[] = {{82, 0x13}, {90, 0x2C}, {119, 0x42}, {0x27, 0x4D}, {0xA3, 0x1D}, {0x10, 0x2A}, {0x01, 0}, {0xFF, 0}};
  for (const auto& c : cases) EXPECT_EQ(platform::map_virtual_key(c.vk), c.scan) << c.vk;
  EXPECT_EQ(platform::key_by_scan(0xE01D)->vk, 0xA3);
  EXPECT_EQ(platform::key_by_scan(0x2A)->vk, 0xA0);
  EXPECT_EQ(platform::physical_keys(0x11), (std::vector<int>{0xA2, 0xA3}));
}

TEST(ScanKeyRecord, FlagsFollowDirectionAndPrefix) {
  const struct {
    std::uint32_t scan;
    bool down;
    std::uint16_t w_scan;
    std::uint32_t flags;
  } cases[] = {
      {0x1E, true, 0x1E, 0x0008},
      {0x1E, false, 0x1E, 0x000A},
      {0xE01D, true, 0x1D, 0x0009},
      {0xE01D, false, 0x1D, 0x000B},
  };
  for (const auto& c : cases) {
    const platform::KeyRecord r = engine::scan_key_record(c.scan, c.down);
    EXPECT_EQ(r.virtual_key, 0);
    EXPECT_EQ(r.scan, c.w_scan);
    EXPECT_EQ(r.flags, c.flags) << std::hex << c.scan << " " << c.down;
    EXPECT_EQ(r.time, 0u);
    EXPECT_EQ(r.extra_info, 0u);
  }
}

TEST(ScanKeyRecord, RefusedEventIsFalse) {
  test_support::FakeInputInjector injector;
  EXPECT_TRUE(engine::send_scan(injector, 0x13, true));
  injector.set_key_result(false);
  EXPECT_FALSE(engine::send_scan(injector, 0x13, false));
  EXPECT_EQ(injector.key_records().size(), 2u);
}

TEST(ReferencePoint, MapsIntoTheBoxWithTiesToEven) {
  const platform::Box box{100, 50, 960, 540};
  const struct {
    double x, y;
    int px, py;
  } cases[] = {
      {5, 2, 102, 51},  // 2.5 -> 2, 1.0 -> 1
      {7, 0, 104, 50},  // 3.5 -> 4
      {0, 0, 100, 50},
      {1919, 1079, 1060, 590},  // 959.5 -> 960, 539.5 -> 540
  };
  for (const auto& c : cases) {
    const auto [px, py] = engine::map_reference_point({c.x, c.y}, box);
    EXPECT_EQ(px, c.px) << c.x;
    EXPECT_EQ(py, c.py) << c.y;
  }
  EXPECT_EQ(engine::map_reference_point({5, 2}, {-1280, -20, 960, 540}).first, -1278);
}

}  // namespace
