// Cardwright's host link against a test host on a local socket: the requests it sends and the
// replies it takes.
#include <QSignalSpy>

#include <array>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "../../common/appcomm/channel_fixture.h"
#include "appcomm/base_app_comm_msg_handler.h"
#include "cardwright/body_dimension.h"
#include "cardwright/host_link.h"
#include "cardwright/sdcard_messages.h"

namespace {

using appcommtest::encode;
using appcommtest::makeMessage;
using appcommtest::waitFor;

// Plays the host on one end of a local socket pair while a HostLink works on the other. The tests
// write encoded AppCommMsg frames through hostWrites(), then check the signals the link emits or
// the frames it sends back. Host data travels as the payload of USER messages, while the language
// and the closing have message types of their own. Signals that need the event loop are awaited
// with waitFor() before their content is checked.
const std::array<double, 12> kSizes = {55.84, 25.0, 26.0, 15.94, 7.69, 18.5,
                                       41.87, 9.47, 17.5, 32.0,  26.5, 41.87};

class Link : public appcommtest::HostPair {
 protected:
  // The payload is copied with its explicit length, because these messages hold zero bytes at
  // which a plain C string would end.
  QByteArray userBytes(const QByteArray& data) {
    AppCommMsg message = makeMessage(USER, NOTIFY);
    message.set_msgdata(std::string(data.constData(), static_cast<std::size_t>(data.size())));
    return encode(message);
  }
};

TEST_F(Link, AsksForTheLanguageThenForItsThreeValuesInOrder) {
  HostLink link(connection());
  std::vector<std::string> languages;
  QObject::connect(&link, &HostLink::languageChanged,
                   [&](std::string language) { languages.push_back(language); });
  // The answer is written before start(), so it already waits in the socket. The list is checked
  // right after start() with no further wait, so languageChanged must have been emitted by the
  // time start() returns.
  hostWrites(encode(makeMessage(LANG, NOTIFY, "de_de.qm")));
  link.start(appcommtest::kPatienceMs);
  EXPECT_EQ(languages, std::vector<std::string>{"de_de.qm"})
      << "the answer came before the requests";

  AppCommMsg query;
  ASSERT_TRUE(query.ParseFromString(hostReadsFrame().toStdString()));
  EXPECT_EQ(query.msgtype(), LANG);
  EXPECT_EQ(query.msgaction(), QUERY);
  // The second byte counts up from 0 to 2. The length of 2 is given because "\x08\x00" would
  // otherwise become a one-byte string.
  for (const char* expected : {"\x08\x00", "\x08\x01", "\x08\x02"}) {
    AppCommMsg request;
    ASSERT_TRUE(request.ParseFromString(hostReadsFrame().toStdString()));
    EXPECT_EQ(request.msgtype(), USER);
    EXPECT_EQ(request.msgaction(), NOTIFY);
    EXPECT_EQ(request.msgdata(), std::string(expected, 2));
  }
}

TEST_F(Link, TurnsRepliesIntoValuesAndDropsTheBrokenOnes) {
  HostLink link(connection());
  QSignalSpy search(&link, &HostLink::searchDirArrived);
  QSignalSpy save(&link, &HostLink::saveDirArrived);
  // The signal hands over a raw pointer. The test takes ownership here, so each set is freed when
  // the vector goes.
  std::vector<std::unique_ptr<BodyDimension>> sets;
  QObject::connect(&link, &HostLink::bodyDimensionArrived,
                   [&](QString, BodyDimension* set) { sets.emplace_back(set); });
  // 7 + 293 = 300 characters, too long for a length that fits one byte.
  const QString longPath = "/media/" + QString(293, 'x');
  const QByteArray good = cardwright::searchDirReply("/media/SD");
  hostWrites(userBytes(QByteArray("\x08\x00\x10\x00", 4)) +  // MsgSize 0
             userBytes(good.left(good.size() - 2)) +         // cut short
             userBytes(QByteArray("\x08", 1)) +              // no header
             userBytes(cardwright::searchDirReply(longPath) + "tail") +
             userBytes(cardwright::bodyDimensionReply(QString(18, 'b'), kSizes)) +
             userBytes(cardwright::bodyDimensionReply("Tall", kSizes)) +
             userBytes(cardwright::bodyDimensionReply(QString(18, 'b'), {})) +  // repeated title
             userBytes(cardwright::saveDirReply("/home/user/raw")));
  // The save folder is the last frame written, so its arrival shows that the frames before it have
  // been dealt with and the counts below are final.
  ASSERT_TRUE(waitFor([&] { return save.count() == 1; }));
  ASSERT_EQ(search.count(), 1);
  EXPECT_EQ(search.at(0).at(0).toString(), longPath);
  EXPECT_EQ(save.at(0).at(0).toString(), "/home/user/raw");
  ASSERT_EQ(sets.size(), 2u);
  EXPECT_EQ(sets[0]->title(), QString(18, 'b'));
  // 15.94 is kSizes[3], so this also ties kHead to the fourth size on the wire.
  EXPECT_EQ(sets[0]->value(BodyDimension::kHead), 15.94) << "the first set of a title stays";
  EXPECT_EQ(sets[1]->title(), "Tall");
}

TEST_F(Link, TheHostLeavingClosesIt) {
  HostLink link(connection());
  QSignalSpy closed(&link, &HostLink::closed);
  hostWrites(encode(makeMessage(CLOSE, NOTIFY)));
  // The first signal is awaited before the socket is cut, which keeps the two causes apart: the
  // CLOSE message brings the count to 1, the disconnect to 2.
  ASSERT_TRUE(waitFor([&] { return closed.count() == 1; }));
  host_->disconnectFromServer();
  ASSERT_TRUE(waitFor([&] { return closed.count() == 2; }));
}

}  // namespace
