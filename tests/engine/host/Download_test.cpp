// Downloads against a loopback server: what arrives, and each way a download can fail
// without the caller's thread ever waiting on the network.
#include "engine/host/Download.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/LoopbackServer.h"

namespace {

using engine::Download;
using engine::DownloadError;
using namespace std::chrono_literals;

// Waits (a bounded while) for the worker, as a frame loop would poll.
bool WaitDone(const Download& d, std::chrono::milliseconds limit = 5000ms) {
  // The steady clock is not moved by changes to the system time, so the limit holds. After the
  // loop done() is read once more, which counts a transfer that ended just at the deadline.
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!d.done() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(2ms);
  return d.done();
}

const std::string kFeed = "<Games><Game><Text>Hi</Text></Game></Games>";
// 2 << 20 is 2097152 bytes, twice the limit of 1 << 20 that Fetch sets.
const std::string kTwoMegabytes(2 << 20, 'x');

class DownloadTest : public ::testing::Test {
 protected:
  // Routes are added before the server starts. "/missing" is deliberately absent here, which is
  // what gives the 404 below.
  void SetUp() override {
    server.Serve("/feed.xml", kFeed, "text/xml");
    server.Serve("/empty", "");
    server.Serve("/huge", kTwoMegabytes);
    server.ServeUnannounced("/huge-unannounced", kTwoMegabytes);
    server.ServeSlow("/slow", kFeed, 5000ms);
    server.Redirect("/moved", "/feed.xml");
    server.Redirect("/to-file", "file:///etc/passwd");
    server.Start();
  }

  // The request holds the address, the largest accepted size in bytes, the timeout in seconds and
  // a check of the bytes, which is empty here and so refuses nothing.
  Download Fetch(const std::string& path, double timeout = 5.0) {
    return Download::Start({server.Address(path), 1 << 20, timeout, {}});
  }

  testsupport::LoopbackServer server;
};

TEST_F(DownloadTest, EachAnswerEndsAsItShould) {
  struct Case {
    const char* path;
    DownloadError error;
    std::string bytes;
    const char* why;
  };
  // A redirect is followed, but its target has to pass the same address rule: "/moved" ends with
  // the feed, while "/to-file" is refused. An empty body counts as success.
  const Case cases[] = {
      {"/feed.xml", DownloadError::None, kFeed, ""},
      {"/empty", DownloadError::None, "", ""},
      {"/moved", DownloadError::None, kFeed, ""},
      {"/missing", DownloadError::HttpStatus, "", "HTTP 404"},
      {"/huge", DownloadError::TooLarge, "", "more than 1048576 bytes"},
      {"/huge-unannounced", DownloadError::TooLarge, "", "more than 1048576 bytes"},
      {"/to-file", DownloadError::BadAddress, "", "not an http or https address"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Download d = Fetch(c.path);
    ASSERT_TRUE(WaitDone(d));
    EXPECT_EQ(d.error(), c.error) << d.whyNot();
    EXPECT_EQ(d.ok(), c.error == DownloadError::None);
    EXPECT_EQ(d.text(), c.bytes) << "a refused answer keeps nothing";
    EXPECT_EQ(d.whyNot(), c.why);
  }
}

TEST_F(DownloadTest, ASlowServerRunsOutOfTimeWithoutHoldingTheCaller) {
  const auto before = std::chrono::steady_clock::now();
  Download d = Fetch("/slow", 0.3);
  EXPECT_FALSE(d.done()) << "Start hands the transfer to a worker";
  // 250 ms is below the 300 ms timeout, so a Start that blocked until the timeout would fail here
  // as well.
  EXPECT_LT(std::chrono::steady_clock::now() - before, 250ms);
  ASSERT_TRUE(WaitDone(d));
  EXPECT_EQ(d.error(), DownloadError::TimedOut);
  EXPECT_EQ(d.whyNot(), "no whole answer within 0.3 s");
}

TEST_F(DownloadTest, CancellingOrDroppingEndsTheTransfer) {
  Download d = Fetch("/slow");
  d.Cancel();
  // Two seconds is less than both the server's delay and the download's timeout of five, so
  // neither of them can be what ended the transfer.
  ASSERT_TRUE(WaitDone(d, 2000ms)) << "the worker sees the cancel within a poll";
  EXPECT_EQ(d.error(), DownloadError::Cancelled);

  // A dropped handle leaves nothing behind that outlives the server.
  { Download dropped = Fetch("/slow"); }
  Download after = Fetch("/feed.xml");
  ASSERT_TRUE(WaitDone(after));
  EXPECT_TRUE(after.ok());
}

TEST_F(DownloadTest, TheCheckRunsOnTheWorkerAndCanRefuseTheBytes) {
  // Starts as the id of no thread, so a check that did not run can be told apart. The worker
  // writes it through a reference; it is declared before the download and therefore outlives it.
  // It is read only after done() was seen.
  std::thread::id checkedOn;
  // The check answers with the reason for refusing, or with an empty string to accept. The feed
  // has 43 bytes, below 1000, so it is refused and the reason turns up in whyNot().
  engine::DownloadRequest request{server.Address("/feed.xml"), 1 << 20, 5.0, [&](const std::vector<uint8_t>& bytes) {
                                    checkedOn = std::this_thread::get_id();
                                    return bytes.size() < 1000 ? std::string("too short to be a picture")
                                                               : std::string();
                                  }};
  Download d = Download::Start(std::move(request));
  ASSERT_TRUE(WaitDone(d));
  EXPECT_EQ(d.error(), DownloadError::Unusable);
  EXPECT_EQ(d.whyNot(), "too short to be a picture");
  EXPECT_NE(checkedOn, std::thread::id());
  EXPECT_NE(checkedOn, std::this_thread::get_id());
}

TEST_F(DownloadTest, NobodyListeningIsUnreachable) {
  // Starting and stopping a server yields a loopback address on which nothing listens any more.
  testsupport::LoopbackServer gone;
  gone.Start();
  const std::string address = gone.Address("/feed.xml");
  gone.Stop();
  Download d = Download::Start({address, 1 << 20, 5.0, {}});
  ASSERT_TRUE(WaitDone(d));
  EXPECT_EQ(d.error(), DownloadError::Unreachable);
  EXPECT_FALSE(d.whyNot().empty());
}

TEST(DownloadAddress, OnlyWebAddressesAreFetchedOrOpened) {
  const std::pair<const char*, bool> cases[] = {
      {"http://example.org/a.xml", true},      {"HTTPS://example.org", true},
      {"https://127.0.0.1:8080/x?y=1", true},  {"file:///etc/passwd", false},
      {"ftp://example.org/a", false},          {"javascript:alert(1)", false},
      {"market://details?id=x", false},        {"http://", false},
      {"http:///etc/passwd", false},           {"https://example.org/a b", false},
      {"https://example.org/\n--flag", false}, {"", false},
      {"example.org/PromoGames.xml", false},
  };
  for (const auto& [address, web] : cases) {
    EXPECT_EQ(Download::IsWebAddress(address), web) << address;
    if (!web) {
      // Only refused addresses are started, so this test needs no network. The result must be
      // settled when Start returns, hence no waiting.
      Download d = Download::Start({address, 1 << 20, 5.0, {}});
      EXPECT_TRUE(d.done()) << address << ": refused without a transfer";
      EXPECT_EQ(d.error(), DownloadError::BadAddress) << address;
    }
  }
}

}  // namespace
