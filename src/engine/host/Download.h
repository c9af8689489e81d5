#pragma once
// Fetching a file over HTTP or HTTPS without stalling the frame. Start() hands the
// transfer to a worker thread at once; the caller polls done() from the main thread (a
// routine waits with `while (!d.done()) co_await NextFrame();`) and reads the result
// there. Everything downloaded is untrusted: only http and https addresses (redirects
// too), an answer longer than `maxBytes` is cut off and refused, the whole transfer has
// `timeoutSeconds`, an HTTP error status is a failure. Dropping the handle cancels the
// transfer; the worker ends within a poll interval. Worker threads never log: the reason
// of a failure is handed back with the result.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class DownloadError {
  None,
  BadAddress,   // not an http or https address
  Unreachable,  // no connection, name not found, broken transfer
  HttpStatus,   // the server answered with an error status
  TooLarge,     // the answer was longer than allowed
  TimedOut,     // the transfer took longer than allowed
  Unusable,     // the request's check refused the bytes
  Cancelled,
};

struct DownloadRequest {
  std::string address;
  std::size_t maxBytes = 1 << 20;  // longest answer accepted (bytes)
  double timeoutSeconds = 10.0;    // for the whole transfer, connecting included (s)
  // Runs on the worker once the whole answer is in (decoding a picture, say), so heavy
  // work stays off the main thread too; returns why the bytes are unusable, or empty.
  // It must not touch scene objects.
  std::function<std::string(const std::vector<std::uint8_t>& bytes)> check;
};

namespace detail {
struct DownloadState;
}

class Download {
 public:
  Download() = default;
  ~Download();
  Download(Download&&) noexcept;
  Download& operator=(Download&&) noexcept;
  Download(const Download&) = delete;
  Download& operator=(const Download&) = delete;

  // Begins the transfer on a worker thread. A refused address finishes at once.
  static Download Start(DownloadRequest request);

  // Whether an address may be downloaded or opened: http:// or https:// (any letter case)
  // followed by a host.
  static bool IsWebAddress(std::string_view address);

  // False for a handle that never started.
  bool started() const { return state_ != nullptr; }
  // The transfer has ended, well or not. Everything below is read after it has.
  bool done() const;
  bool ok() const { return done() && error() == DownloadError::None; }
  DownloadError error() const;
  // Why it failed, in words, for the log ("HTTP 404", "more than 1048576 bytes", ...).
  const std::string& whyNot() const;
  const std::vector<std::uint8_t>& bytes() const;
  std::string text() const { return std::string(bytes().begin(), bytes().end()); }

  // Stops the transfer; done() follows shortly with Cancelled.
  void Cancel();

 private:
  std::shared_ptr<detail::DownloadState> state_;
};

}  // namespace engine
