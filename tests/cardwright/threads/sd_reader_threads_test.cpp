// The SD-card reader's search on its own thread while other threads read, rename and free its
// recordings, as the wizard and the import do.
#include <QCoreApplication>
#include <QMetaObject>
#include <QTest>

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "card_folder.h"
#include "card_maker.h"
#include "cardwright/sd_reader.h"

namespace {

// Three threads step through the six recordings while the reader searches the card twenty times.
// Thread 0 only reads, thread 1 also renames, and thread 2 also frees.
TEST(SdReaderThreads, SearchesWhileOthersReadRenameAndFree) {
  cardwrighttest::CardFolder card;
  cardmaker::RecordingOptions o;
  o.sensorIds = {1, 2, 3};
  o.poseFrames = 4;
  o.captureFrames = 16;
  for (int i = 0; i < 6; ++i)
    ASSERT_TRUE(cardmaker::writeRecording(card / ("Take" + std::to_string(i)), o));

  SDReader reader;
  reader.start();
  std::atomic<int> searchesDone{0};
  QObject::connect(&reader, &SDReader::sig_noAvailRawFile, [] {});
  std::atomic<bool> stop{false};
  std::vector<std::thread> others;
  for (int t = 0; t < 3; ++t) {
    others.emplace_back([&, t] {
      int round = 0;
      while (!stop) {
        const QString name = QString("Take%1").arg(round++ % 6);
        const QByteArray capture = reader.captureData(name);
        // A buffer handed out stays whole whatever the other threads do.
        if (!capture.isEmpty()) {
          // Sixteen frames of three sensors at 37 bytes each make 1776 bytes. An empty result is
          // accepted, because a rename or a free may have come first.
          EXPECT_EQ(capture.size(), 16 * 3 * 37);
          EXPECT_EQ(static_cast<unsigned char>(capture[capture.size() - 1]), 0xFE);
        }
        reader.sensorIds(name);
        reader.dataRate(name);
        if (t == 1) reader.onChangeFileName(name, name + "x");
        // The increment above has already run, so the first free comes in the seventh round.
        if (t == 2 && round % 7 == 0) reader.onFreeData();
      }
    });
  }
  for (int i = 0; i < 20; ++i) {
    QMetaObject::invokeMethod(
        &reader,
        [&] {
          reader.onFindAvailDevice(QString::fromStdString(card.Path()));
          ++searchesDone;
        },
        Qt::QueuedConnection);
  }
  // The wait runs this thread's event loop. Its result is checked only after the joins, because
  // leaving early would destroy joinable threads and end the program.
  const bool done = QTest::qWaitFor([&] { return searchesDone == 20; }, 60000);
  stop = true;
  for (std::thread& t : others) t.join();
  // The reader's thread must have ended before the locals that the queued calls refer to go out of
  // scope.
  reader.quit();
  reader.wait();
  EXPECT_TRUE(done);
}

}  // namespace
