// The queue of frames held back by the frame-age jitter: a frame is shown at its due time, a frame
// painted later but due first replaces every older waiting one (the picture never goes back in
// time), and the buffers are reused once warm.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "play/frame_queue.h"

namespace simgame {
namespace {

// Pushes a frame whose one pixel carries its number.
void push(FrameQueue& q, int number, double due) {
  cv::Mat& pixels = q.prepare();
  pixels.create(1, 1, CV_32S);
  pixels.at<int>(0, 0) = number;
  q.push(Stage::water, due - 0.008, due);
}

// The numbers of the frames shown when the queue is asked at each of `times`.
std::vector<int> shown_at(FrameQueue& q, const std::vector<double>& times) {
  std::vector<int> out;
  for (double t : times)
    if (const FrameQueue::Frame* f = q.take_due(t)) {
      out.push_back(f->pixels.at<int>(0, 0));
      EXPECT_DOUBLE_EQ(f->drawn, f->due - 0.008) << "the game time of its own picture";
    }
  return out;
}

TEST(FrameQueue, ShowsFramesAtTheirDueTimesNeverGoingBack) {
  FrameQueue q;
  push(q, 1, 1.010);
  push(q, 2, 1.020);
  EXPECT_EQ(q.next_due(), 1.010);
  EXPECT_EQ(shown_at(q, {1.005, 1.010, 1.015, 1.020}), (std::vector<int>{1, 2}));
  EXPECT_EQ(q.dropped(), 0u);
  EXPECT_FALSE(q.next_due());

  // Frame 4, painted after 3, is due first: it is shown and 3 never is.
  push(q, 3, 2.030);
  push(q, 4, 2.020);
  push(q, 5, 2.040);
  EXPECT_EQ(q.next_due(), 2.020);
  EXPECT_EQ(shown_at(q, {2.020, 2.030, 2.040}), (std::vector<int>{4, 5}));
  EXPECT_EQ(q.dropped(), 1u);
  EXPECT_EQ(q.waiting(), 0u);

  // Several due at once: only the newest is shown.
  push(q, 6, 3.0);
  push(q, 7, 3.001);
  EXPECT_EQ(shown_at(q, {3.5}), (std::vector<int>{7}));
  EXPECT_EQ(q.dropped(), 2u);
}

TEST(FrameQueue, ReusesItsBuffersOnceWarm) {
  FrameQueue q;
  std::set<const uchar*> buffers;
  for (int frame = 0; frame < 200; ++frame) {
    const double painted = frame / 60.0;
    cv::Mat& pixels = q.prepare();
    pixels.create(720, 1280, CV_8UC4);
    if (frame >= 10) buffers.insert(pixels.data);
    q.push(Stage::reel, painted, painted + (frame % 3) * 0.008);  // held 0, 8 or 16 ms
    q.take_due(painted);
  }
  EXPECT_LE(buffers.size(), 3u);
}

}  // namespace
}  // namespace simgame
