// The equipment menu vision on painted equipment screens: 1920x1080 frames with noise and
// distractors, and 1280x720 and 1440x810 clients scaled back to the reference frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "platform/desktop.h"
#include "scene/scene.h"
#include "support/fake_screen_grabber.h"
#include "support/test_env.h"
#include "vision/rod/rod_vision.h"

namespace {

using tasks::Part;

const vision::RodVision& rod() {
  static const vision::RodVision vision;
  return vision;
}

const std::vector<cv::Size> kClients = {{1920, 1080}, {1280, 720}, {1440, 810}};

scene::Scene noisy(cv::Size client, double sigma = 4.0) {
  scene::Scene s;
  s.noise_sigma = sigma;
  s.distractors = 12;
  s.seed = 7;
  s.window = client;
  return s;
}

// The client as the automation sees it: scaled to the reference frame with area interpolation.
cv::Mat reference(const cv::Mat& client) {
  if (client.size() == cv::Size(1920, 1080)) return client;
  cv::Mat frame;
  cv::resize(client, frame, cv::Size(1920, 1080), 0, 0, cv::INTER_AREA);
  return frame;
}

vision::ProbeScores probe_client(const cv::Mat& client) {
  test_support::FakeScreenGrabber screen;
  screen.set_screen(client);
  return rod().probe(screen, platform::Box{0, 0, client.cols, client.rows});
}

std::string where(cv::Size client) { return std::to_string(client.width) + "x" + std::to_string(client.height); }

TEST(RodVision, FindsTheWarningAtOddAndEvenOffsets) {
  for (const cv::Size client : kClients) {
    for (const cv::Point at : {cv::Point{50, 650}, cv::Point{51, 651}, cv::Point{8, 577}, cv::Point{97, 729}}) {
      SCOPED_TRACE(where(client) + " at " + std::to_string(at.x) + "," + std::to_string(at.y));
      scene::Scene s = noisy(client);
      s.rod_warning = at;
      const cv::Mat painted = scene::paint(s);
      const vision::RepairWarning warning = rod().repair_warning(reference(painted));
      EXPECT_TRUE(warning.confirmed) << warning.legacy_score << " " << warning.header_score;
      EXPECT_GT(probe_client(painted).broken, 0.62);
    }
  }
}

TEST(RodVision, TellsTheReadyAndMissingMenu) {
  for (const cv::Size client : kClients) {
    for (const bool missing : {false, true}) {
      SCOPED_TRACE(where(client) + (missing ? " missing" : " ready"));
      scene::Scene s = noisy(client);
      s.rod_menu.emplace();
      s.rod_menu->missing = missing;
      s.rod_menu->message = "Не вистачає: котушка, волосінь, грузило, гачок, наживка";
      const cv::Mat painted = scene::paint(s);
      const cv::Mat frame = reference(painted);
      const double ready = rod().anchor(frame, "ready"), absent = rod().anchor(frame, "missing");
      EXPECT_GT(missing ? absent : ready, 0.8);
      EXPECT_LT(missing ? ready : absent, 0.67);
      const vision::ProbeScores probe = probe_client(painted);
      EXPECT_GT(missing ? probe.missing : probe.ready, 0.57);
    }
  }
}

TEST(RodVision, FindsTheFiveSlotsAndTheEmptyIcons) {
  for (const cv::Size client : kClients) {
    for (const cv::Point shift : {cv::Point{0, 0}, cv::Point{40, 0}, cv::Point{0, -40}, cv::Point{-25, 25}}) {
      SCOPED_TRACE(where(client) + " shift " + std::to_string(shift.x) + "," + std::to_string(shift.y));
      // The slot search's low edge thresholds take strong noise for outlines; a game draws clean.
      scene::Scene s = noisy(client, 1.5);
      s.rod_menu.emplace();
      s.rod_menu->shift = shift;
      s.rod_menu->slots[2] = scene::RodSlotLook::empty;
      s.rod_menu->slots[4] = scene::RodSlotLook::empty;
      const cv::Mat frame = reference(scene::paint(s));
      const auto slots = rod().slots(frame);
      ASSERT_EQ(slots.size(), 5u);
      for (std::size_t i = 0; i < slots.size(); ++i) {
        EXPECT_EQ(slots[i].first, tasks::PARTS[i]);
        const cv::Rect painted = scene::rod_slot_rect(static_cast<int>(i), shift);
        EXPECT_LE(std::abs(slots[i].second.x - painted.x), 2);
        EXPECT_LE(std::abs(slots[i].second.y - painted.y), 2);
      }
      EXPECT_EQ(rod().missing_icons(frame), (std::vector<Part>{Part::sinker, Part::bait}));
    }
  }
}

TEST(RodVision, ListsStockRowsAndNamesTheBaits) {
  const std::vector<std::string> baits = scene::pictured_baits();
  for (const cv::Size client : kClients) {
    SCOPED_TRACE(where(client));
    scene::Scene s = noisy(client);
    s.rod_menu.emplace();
    scene::RodItemList list;
    list.slot = 4;
    list.rows = {{false, baits[0]}, {true, ""}, {false, baits[1]}, {false, baits[2]}, {false, ""}};
    s.rod_menu->list = list;
    const cv::Mat frame = reference(scene::paint(s));
    const auto slots = rod().slots(frame);
    ASSERT_EQ(slots.size(), 5u);
    const cv::Rect slot = slots[4].second;
    const std::vector<cv::Point2d> points = rod().options(frame, slot);
    // The trash row is skipped and the fifth row would end below 1050.
    ASSERT_EQ(points.size(), 3u);
    const std::vector<int> rows = {0, 2, 3};
    for (std::size_t i = 0; i < points.size(); ++i) {
      EXPECT_EQ(points[i], cv::Point2d(slot.x + slot.width / 2.0, slot.y + 108 + 94 * rows[i] + slot.height / 2.0));
      EXPECT_EQ(rod().bait_name(frame, points[i]), baits[i]);
    }
  }
}

TEST(RodVision, SeesNothingOnTheFishingStages) {
  std::vector<scene::Scene> stages;
  for (const auto word : scene::kHudWords) stages.push_back(scene::word_scene(std::string(word)));
  scene::Scene chips;
  chips.food_chip = scene::ChipLook::low;
  chips.water_chip = scene::ChipLook::normal;
  stages.push_back(chips);
  scene::Scene dialog;
  dialog.choice_dialog = true;
  dialog.inventory_full = true;
  stages.push_back(dialog);
  scene::Scene offer;
  offer.offer.emplace();
  stages.push_back(offer);
  scene::Scene trap;
  trap.trap.emplace();
  trap.cast_ready = true;
  stages.push_back(trap);
  scene::Scene loss;
  loss.loss_message = "Риба зірвалася з гачка";
  stages.push_back(loss);
  for (std::size_t i = 0; i < stages.size(); ++i) {
    SCOPED_TRACE("stage " + std::to_string(i));
    stages[i].noise_sigma = 4.0;
    stages[i].distractors = 20;
    const cv::Mat frame = scene::paint(stages[i]);
    EXPECT_LE(rod().anchor(frame, "ready"), 0.57);
    EXPECT_LE(rod().anchor(frame, "missing"), 0.57);
    EXPECT_FALSE(rod().repair_warning(frame).confirmed);
    const vision::ProbeScores probe = probe_client(frame);
    EXPECT_LE(probe.ready, 0.57);
    EXPECT_LE(probe.missing, 0.57);
    EXPECT_LE(probe.broken, 0.62);
  }
}

TEST(RodVision, ProbeGrabsTheTwoRegionsOfTheBox) {
  struct Case {
    platform::Box box;
    platform::Box warning, strip;
  };
  const std::vector<Case> cases = {
      {{100, 50, 1920, 1080}, {100, 620, 520, 350}, {550, 1004, 1020, 106}},
      {{0, 0, 1440, 810}, {0, 428, 390, 262}, {338, 716, 765, 80}},
  };
  for (const Case& c : cases) {
    test_support::FakeScreenGrabber screen;
    screen.set_screen(cv::Mat(1200, 2100, CV_8UC3, cv::Scalar(40, 40, 40)));
    rod().probe(screen, c.box);
    EXPECT_EQ(screen.regions(), (std::vector<platform::Box>{c.warning, c.strip}));
  }
}

// One automation polls one RodVision again and again: every poll must score its own screen, also
// when the screen before it was the same (kept scores) or different (fresh matching).
TEST(RodVision, ProbeScoresEachPollsOwnScreen) {
  const auto painted = [](bool warning, bool menu) {
    scene::Scene s = noisy({1280, 720});
    if (warning) s.rod_warning = cv::Point{50, 650};
    if (menu) s.rod_menu.emplace();
    return scene::paint(s);
  };
  const std::vector<cv::Mat> polls = {painted(false, false), painted(true, false), painted(true, false),
                                      painted(false, true),  painted(false, true), painted(false, false)};
  const vision::RodVision polled;
  test_support::FakeScreenGrabber screen;
  for (std::size_t i = 0; i < polls.size(); ++i) {
    SCOPED_TRACE("poll " + std::to_string(i));
    screen.set_screen(polls[i]);
    const vision::ProbeScores seen = polled.probe(screen, platform::Box{0, 0, 1280, 720});
    const vision::ProbeScores fresh = vision::RodVision().probe(screen, platform::Box{0, 0, 1280, 720});
    EXPECT_EQ(seen.broken, fresh.broken);
    EXPECT_EQ(seen.ready, fresh.ready);
    EXPECT_EQ(seen.missing, fresh.missing);
  }
}

TEST(ProbeMemo, ScoresAnImageOnceUntilAPixelOrTheSizeChanges) {
  vision::ProbeMemo memo;
  int scorings = 0;
  const auto score = [&](const cv::Mat& edges) {
    ++scorings;
    return std::vector<double>{cv::sum(edges)[0], static_cast<double>(edges.cols)};
  };
  cv::Mat image(20, 30, CV_8UC1, cv::Scalar(0));
  EXPECT_EQ(memo.scores(image, score), (std::vector<double>{0.0, 30.0}));
  EXPECT_EQ(memo.scores(image.clone(), score), (std::vector<double>{0.0, 30.0}));
  EXPECT_EQ(scorings, 1);
  image.at<uchar>(19, 29) = 255;
  EXPECT_EQ(memo.scores(image, score), (std::vector<double>{255.0, 30.0}));
  EXPECT_EQ(memo.scores(cv::Mat(30, 20, CV_8UC1, cv::Scalar(0)), score), (std::vector<double>{0.0, 20.0}));
  EXPECT_EQ(scorings, 3);
  // A scoring that fails keeps nothing: the same image is scored again next time.
  const cv::Mat other(20, 30, CV_8UC1, cv::Scalar(1));
  EXPECT_THROW(memo.scores(other, [](const cv::Mat&) -> std::vector<double> { throw std::runtime_error("x"); }),
               std::runtime_error);
  EXPECT_EQ(memo.scores(other, score), (std::vector<double>{600.0, 30.0}));
  EXPECT_EQ(scorings, 4);
}

TEST(RodVisionDecisions, HoldAtTheirEdges) {
  EXPECT_TRUE(vision::warning_confirmed(0.72, 0.0));
  EXPECT_TRUE(vision::warning_confirmed(0.0, 0.86));
  EXPECT_FALSE(vision::warning_confirmed(0.71, 0.85));
  EXPECT_FALSE(vision::trash_row(0.7));
  EXPECT_TRUE(vision::trash_row(0.7001));
  EXPECT_FALSE(vision::empty_icon_seen(0.74));
  EXPECT_TRUE(vision::empty_icon_seen(0.7401));
  using Scored = std::vector<std::pair<double, std::string>>;
  EXPECT_EQ(vision::clear_bait(Scored{{0.95, "a"}, {0.80, "b"}}), "a");
  EXPECT_EQ(vision::clear_bait(Scored{{0.83, "a"}, {0.1, "b"}}), std::nullopt);
  EXPECT_EQ(vision::clear_bait(Scored{{0.90, "a"}, {0.85, "b"}}), std::nullopt);
}

TEST(RodVisionAssets, ConstructionNamesAMissingFileAndABadBaitFailsLate) {
  const std::filesystem::path assets = vision::rod_assets_dir();
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(assets)) files.push_back(entry.path().filename());
  ASSERT_EQ(files.size(), 10u);
  for (const std::string& gone : files) {
    test_support::TempFolder folder;
    for (const std::string& f : files)
      if (f != gone) std::filesystem::copy_file(assets / f, folder.path() / f);
    try {
      vision::RodVision vision(folder.path());
      ADD_FAILURE() << "built without " << gone;
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(gone), std::string::npos) << e.what();
    }
  }
  test_support::TempFolder folder;
  for (const std::string& f : files) std::filesystem::copy_file(assets / f, folder.path() / f);
  std::filesystem::resize_file(folder.path() / "bait_bread.png", 0);
  const vision::RodVision vision(folder.path());
  const cv::Mat frame(1080, 1920, CV_8UC3, cv::Scalar(30, 30, 30));
  EXPECT_THROW(vision.bait_name(frame, {580.0, 718.0}), std::exception);
  {
    std::ofstream garbage(folder.path() / "ready.png", std::ios::binary | std::ios::trunc);
    garbage << "not a picture";
  }
  EXPECT_THROW(vision::RodVision{folder.path()}, std::exception);
}

}  // namespace

namespace {

// A dark frame with light filled boxes: each box's outline becomes one contour of its own size.
cv::Mat boxes_frame(const std::vector<cv::Rect>& boxes) {
  cv::Mat frame(1080, 1920, CV_8UC3, cv::Scalar(20, 20, 20));
  for (const cv::Rect& b : boxes) cv::rectangle(frame, b, cv::Scalar(200, 200, 200), cv::FILLED);
  return frame;
}

// The filled box whose outline contour has the bounding rectangle `outline`.
cv::Rect box_for(const cv::Rect& outline) {
  return {outline.x + 1, outline.y + 1, outline.width - 1, outline.height - 1};
}

TEST(RodVisionSlots, KeepTheSizeAndReachLimitsAndPreferTheLeftOfEqualDistances) {
  struct Case {
    const char* what;
    std::vector<cv::Rect> outlines;
    std::optional<cv::Rect> reel;
  };
  const std::vector<Case> cases = {
      {"72 square", {{544, 574, 72, 72}}, cv::Rect(544, 574, 72, 72)},
      {"104 square", {{528, 558, 104, 104}}, cv::Rect(528, 558, 104, 104)},
      {"71 wide", {{544, 574, 71, 72}}, std::nullopt},
      {"105 high", {{528, 558, 104, 105}}, std::nullopt},
      {"centre 44.5 to the right", {{588, 574, 73, 72}}, cv::Rect(588, 574, 73, 72)},
      {"centre 45 to the right", {{589, 574, 72, 72}}, std::nullopt},
      {"equal distances", {{584, 614, 72, 72}, {504, 534, 72, 72}}, cv::Rect(504, 534, 72, 72)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<cv::Rect> boxes;
    for (const cv::Rect& o : c.outlines) boxes.push_back(box_for(o));
    const auto slots = rod().slots(boxes_frame(boxes));
    std::optional<cv::Rect> reel;
    for (const auto& [part, rect] : slots)
      if (part == Part::reel) reel = rect;
    EXPECT_EQ(reel, c.reel);
  }
}

TEST(RodVisionCells, RowsStopAt1050AndBaitCellsRoundHalfToEven) {
  const cv::Mat dark(1080, 1920, CV_8UC3, cv::Scalar(20, 20, 20));
  EXPECT_TRUE(rod().options(dark, {536, 566, 88, 88}).empty());  // flat rows hold no item
  EXPECT_TRUE(rod().options(dark, {536, 870, 88, 88}).empty());  // the first row ends below 1050
  // A stock row at the first place under the reel's slot.
  scene::Scene s;
  s.rod_menu.emplace();
  scene::RodItemList list;
  list.slot = 0;
  list.rows = {{false, scene::pictured_baits()[1]}};
  s.rod_menu->list = list;
  const cv::Mat frame = scene::paint(s);
  const cv::Rect slot = scene::rod_slot_rect(0, {0, 0});
  ASSERT_EQ(slot, cv::Rect(536, 566, 88, 88));
  const std::vector<cv::Point2d> points = rod().options(frame, slot);
  ASSERT_FALSE(points.empty());
  EXPECT_EQ(points[0], cv::Point2d(580.0, 718.0));
  const std::string bread = scene::pictured_baits()[1];
  EXPECT_EQ(rod().bait_name(frame, points[0] + cv::Point2d(0.5, 0.0)), bread);
  // A cell cut to 50 columns at the frame's edge is smaller than a bait picture.
  EXPECT_THROW(rod().bait_name(frame, {10.0, 500.0}), std::exception);
}

}  // namespace
