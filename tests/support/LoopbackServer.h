#pragma once
// A web server on 127.0.0.1 at a port the system picks, for the download tests. The port
// is taken at once, so addresses can go into the answers; routes are added, then Start(). Slow answers wait in short
// steps, so stopping the server at the end of a test never waits out their delay.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace testsupport {

class LoopbackServer {
 public:
  LoopbackServer() { port_ = server_.bind_to_any_port("127.0.0.1"); }
  ~LoopbackServer() { Stop(); }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // An answer of `body` with its length announced.
  void Serve(const std::string& path, std::string body, std::string type = "application/octet-stream") {
    server_.Get(
        path, [body = std::move(body), type = std::move(type), this](const httplib::Request&, httplib::Response& res) {
          ++hits_;
          res.set_content(body, type);
        });
  }
  // The same bytes sent in pieces with no length announced, so only the count of what
  // arrives can stop a reader.
  void ServeUnannounced(const std::string& path, std::string body) {
    server_.Get(path, [body = std::move(body), this](const httplib::Request&, httplib::Response& res) {
      ++hits_;
      res.set_chunked_content_provider("application/octet-stream", [body](size_t offset, httplib::DataSink& sink) {
        constexpr size_t kPiece = 64 * 1024;
        if (offset >= body.size()) {
          sink.done();
          return true;
        }
        return sink.write(body.data() + offset, std::min(kPiece, body.size() - offset));
      });
    });
  }
  // `body` after `delay` (cut short when the server stops).
  void ServeSlow(const std::string& path, std::string body, std::chrono::milliseconds delay) {
    server_.Get(path, [body = std::move(body), delay, this](const httplib::Request&, httplib::Response& res) {
      ++hits_;
      const auto until = std::chrono::steady_clock::now() + delay;
      while (!stopping_ && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      res.set_content(body, "application/octet-stream");
    });
  }
  void Redirect(const std::string& path, std::string to) {
    server_.Get(path, [to = std::move(to), this](const httplib::Request&, httplib::Response& res) {
      ++hits_;
      res.set_redirect(to);
    });
  }

  void Start() {
    ASSERT_GT(port_, 0) << "no loopback port";
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() only reaches a server that is already running
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!server_.is_running() && std::chrono::steady_clock::now() < giveUp)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(server_.is_running()) << "the loopback server did not start";
  }
  void Stop() {
    stopping_ = true;
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }

  std::string Address(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  int port() const { return port_; }
  // Requests answered so far.
  int hits() const { return hits_; }

 private:
  httplib::Server server_;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  std::atomic<int> hits_{0};
  int port_ = -1;
};

}  // namespace testsupport
