// Only web and store addresses open; everything else is refused before it reaches the opener.
#include "engine/host/Links.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Log.h"

namespace {

TEST(Links, OnlyWebAndStoreAddressesReachTheOpener) {
  struct Case {
    const char* address;
    bool opens;
  };
  // The scheme is matched in either case and has to be complete, so "httpx" does not pass as http.
  // Something must follow the slashes, for store addresses too.
  const Case cases[] = {
      {"https://varokett.example/agreement", true},
      {"http://varokett.example", true},
      {"HTTPS://Varokett.example", true},
      {"market://details?id=com.varokett", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"/usr/bin/xterm", false},
      {"--help", false},
      {"https://", false},
      {"https:///etc/passwd", false},
      {"market://", false},
      {"https://varokett.example/a b", false},
      {"https://varokett.example/\n--x", false},
      {"httpx://varokett.example", false},
      {"", false},
  };
  std::vector<std::string> opened;
  // The handler stands in for the real opener and holds a reference to the local list. It must be
  // removed before the test returns, or a later Open would write to a dead object.
  engine::Links::SetHandler([&](const std::string& address) { opened.push_back(address); });
  for (const Case& c : cases) {
    opened.clear();
    // A new capture per case, so a refusal logged for an earlier address cannot count for this
    // one.
    core::LogCapture log;
    EXPECT_EQ(engine::Links::Open(c.address), c.opens) << c.address;
    EXPECT_EQ(opened.size(), c.opens ? 1u : 0u) << c.address;
    bool refusalLogged = false;
    // A position of 0 means that the message begins with these words.
    for (const core::LogLine& line : log.Lines()) refusalLogged |= line.message.find("Refused to open") == 0;
    EXPECT_EQ(refusalLogged, !c.opens) << c.address;
  }
  engine::Links::SetHandler(nullptr);
}

}  // namespace
