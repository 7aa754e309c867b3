/*
 * Plays a recorded suit simulation into the solver library from a worker thread. start() launches
 * run(), which computes the whole recording before it touches the library, then sets up the
 * avatars and pushes device frames at a steady pace. stop() raises an atomic flag that the frame
 * loops check, then joins the thread. All calls to the library are made on that worker thread, and
 * a failure is passed back through m_failed.
 */
#include "stageplay_view/clip_feed.h"

#include <chrono>
#include <exception>
#include <vector>

#include "CkLib.h"
#include "e2e/scenario.h"
#include "e2e/session.h"

namespace stageplay_view {
namespace {

// Every avatar hears the whole suit's id space, so that one suit can drive each of them.
constexpr int kSuitTypeWholeIdSpace = 1;

suitsim::Recording simulate(const FeedOptions& options) {
  // A bare name is looked up through clipPath, while anything with a slash is used as it stands:
  // "01_01.bvh" is looked up, "./01_01.bvh" is not.
  const std::string path =
      options.clip.find('/') == std::string::npos ? suitsim::clipPath(options.clip) : options.clip;
  return suitsim::simulate(path, e2e::scenarioOptions(false, 0, options.clipSeconds));
}

bool makeAvatars(const FeedOptions& options, const suitsim::Recording& rec, std::FILE* log) {
  CkSetSensorSuitType(kSuitTypeWholeIdSpace);
  CkSetBvhDataFormat(options.withDisplacement, options.rotationOrder);
  for (int avatar = 0; avatar < options.actors; ++avatar) {
    // Avatar numbers must come out as 0, 1, 2 and so on, because run() later addresses the avatars
    // by loop index.
    if (CkCreateAvatar() != avatar || !e2e::bindSensors(avatar, rec)) {
      std::fprintf(log, "the solver library refused actor %d: %s\n", avatar + 1,
                   CkGetLastErrorMessage());
      return false;
    }
  }
  return true;
}

}  // namespace

ClipFeed::ClipFeed(const FeedOptions& options,
                   tlcore::solver::stage_play::IStageplayFactory& factory, std::FILE* log)
    : m_options(options), m_factory(factory), m_log(log) {}

// Destroying a std::thread that is still joinable terminates the program, so the join has to
// happen here at the latest.
ClipFeed::~ClipFeed() { stop(); }

void ClipFeed::start() {
  // A finished thread stays joinable until it is joined, so a second call does nothing even after
  // run() has failed and returned.
  if (!m_thread.joinable()) m_thread = std::thread([this] { run(); });
}

void ClipFeed::stop() {
  // The flag is read only in the frame loops, so a stop during the simulation waits for that to
  // finish. Calling this twice is harmless, as happens when the destructor follows an explicit
  // stop.
  m_stop = true;
  if (m_thread.joinable()) m_thread.join();
}

void ClipFeed::run() {
  using Clock = std::chrono::steady_clock;
  suitsim::Recording rec;
  // An exception leaving a thread's function would end the program. This return comes before
  // CkLibInit, so there is nothing to release.
  try {
    std::fprintf(m_log, "simulating the suit performing %s\n", m_options.clip.c_str());
    std::fflush(m_log);
    rec = simulate(m_options);
  } catch (const std::exception& e) {
    std::fprintf(m_log, "%s\n", e.what());
    m_failed = true;
    return;
  }

  CkLibInit();
  if (CkCreateStageplay(&m_factory) == 0 || !makeAvatars(m_options, rec, m_log)) {
    std::fprintf(m_log, "the solver library could not start: %s\n", CkGetLastErrorMessage());
    m_failed = true;
  } else {
    std::fprintf(m_log, "%d actor(s): the calibration postures, then %.0f s of the clip, looped\n",
                 m_options.actors, m_options.clipSeconds);
    std::fflush(m_log);
    const std::vector<int> starts = e2e::calibrationStarts(rec);
    // Device frames come at half the sample rate; each carries two samples of every sensor.
    const auto period = std::chrono::duration<double>(2.0 / rec.rate);
    // Deadlines advance by a fixed period from this start instead of from the current time, so
    // small delays don't add up. After a slow push the next sleeps return at once until the feed
    // has caught up.
    Clock::time_point next = Clock::now();
    for (bool calibrated = false; !m_stop; calibrated = true) {
      for (int n = 0; n <= rec.deviceFrameCount() && !m_stop; ++n) {
        // An entry of 0 or more is the value to calibrate with at this frame; negative entries
        // mean no posture starts here.
        if (!calibrated && starts[static_cast<std::size_t>(n)] >= 0) {
          for (int avatar = 0; avatar < m_options.actors; ++avatar) {
            CkCalibrateAvatar(avatar, starts[static_cast<std::size_t>(n)]);
          }
        }
        const std::vector<std::uint8_t> bytes = rec.deviceFrame(n);
        for (int avatar = 0; avatar < m_options.actors; ++avatar) {
          CkPushDataForAvatar(avatar, bytes.data(), static_cast<int>(bytes.size()));
        }
        next += std::chrono::duration_cast<Clock::duration>(period);
        std::this_thread::sleep_until(next);
      }
    }
  }
  CkCloseStageplay();
  CkLibRelease();
}

}  // namespace stageplay_view
