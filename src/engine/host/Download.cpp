#include "engine/host/Download.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <thread>
#include <utility>

namespace engine {

namespace detail {

// What the worker and the handle share. The worker writes the result fields, then sets
// `finished`; the main thread reads them only after it has seen `finished`.
struct DownloadState {
  DownloadRequest request;
  std::atomic<bool> finished{false};
  std::atomic<bool> cancelled{false};
  DownloadError error = DownloadError::None;
  std::string whyNot;
  std::vector<std::uint8_t> bytes;
  bool tooLarge = false;

  std::mutex multiMutex;  // a cancel may wake the worker while it is cleaning up
  CURLM* multi = nullptr;

  void Wake() {
    std::lock_guard lock(multiMutex);
    if (multi != nullptr) curl_multi_wakeup(multi);
  }
  void Finish(DownloadError e, std::string why) {
    error = e;
    whyNot = std::move(why);
    if (e != DownloadError::None) bytes.clear();  // a refused answer is not kept around
    finished.store(true, std::memory_order_release);
  }
};

}  // namespace detail

namespace {

using State = detail::DownloadState;

constexpr int kPollMilliseconds = 100;  // a cancel is seen at least this often, even unwoken
constexpr long kMaxRedirects = 5;
constexpr long kMinTimeoutMs = 1;             // curl reads 0 as "no limit"
constexpr double kMaxTimeoutSeconds = 600.0;  // a longer limit is a mistake, not a wish
constexpr const char* kAllowedProtocols = "http,https";
constexpr const char* kUserAgent = "Varokett/0.1";

// The worker threads. Each transfer has its own; finished ones are joined when the next
// starts, and the rest are cancelled and joined when the program ends, before curl's
// global state goes.
class Workers {
 public:
  Workers() { curl_global_init(CURL_GLOBAL_DEFAULT); }
  ~Workers() {
    std::lock_guard lock(mutex_);
    for (auto& [thread, state] : running_) {
      state->cancelled = true;
      state->Wake();
    }
    for (auto& [thread, state] : running_) thread.join();
    running_.clear();
    curl_global_cleanup();
  }
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  void Run(std::shared_ptr<State> state, void (*work)(State&)) {
    std::lock_guard lock(mutex_);
    for (auto it = running_.begin(); it != running_.end();) {
      if (it->second->finished.load(std::memory_order_acquire)) {
        it->first.join();
        it = running_.erase(it);
      } else {
        ++it;
      }
    }
    State* raw = state.get();
    running_.emplace_back(std::thread([work, raw] { work(*raw); }), std::move(state));
  }

 private:
  std::mutex mutex_;
  std::vector<std::pair<std::thread, std::shared_ptr<State>>> running_;
};

Workers& Pool() {
  static Workers workers;
  return workers;
}

size_t Receive(char* data, size_t size, size_t count, void* user) {
  State& s = *static_cast<State*>(user);
  const size_t n = size * count;
  if (s.bytes.size() + n > s.request.maxBytes) {
    s.tooLarge = true;
    return 0;  // curl stops the transfer
  }
  s.bytes.insert(s.bytes.end(), data, data + n);
  return n;
}

long TimeoutMs(double seconds) {
  if (!std::isfinite(seconds)) seconds = DownloadRequest{}.timeoutSeconds;
  seconds = std::clamp(seconds, 0.0, kMaxTimeoutSeconds);
  return std::max(kMinTimeoutMs, static_cast<long>(std::lround(seconds * 1000.0)));
}

std::string SecondsText(double seconds) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", seconds);
  return buffer;
}

void Configure(CURL* easy, State& s, char* errorBuffer) {
  const long timeout = TimeoutMs(s.request.timeoutSeconds);
  curl_easy_setopt(easy, CURLOPT_URL, s.request.address.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  // A cancelled transfer still looking up its host leaves the lookup behind instead of
  // waiting for it, so quitting never hangs on a slow name server.
  curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeout);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, timeout);
  curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
  // An announced length over the cap is refused before a byte is read.
  curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(s.request.maxBytes));
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Receive);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &s);
  curl_easy_setopt(easy, CURLOPT_USERAGENT, kUserAgent);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
}

// Runs the one transfer until it ends or is cancelled; returns curl's result, or a
// failure of the multi interface itself as `multiFailure`.
CURLcode Transfer(State& s, CURL* easy, std::string& multiFailure) {
  CURLM* multi = curl_multi_init();
  if (multi == nullptr) {
    multiFailure = "the download could not start";
    return CURLE_FAILED_INIT;
  }
  {
    std::lock_guard lock(s.multiMutex);
    s.multi = multi;
  }
  curl_multi_add_handle(multi, easy);
  int running = 0;
  CURLMcode mc = curl_multi_perform(multi, &running);
  while (mc == CURLM_OK && running > 0 && !s.cancelled) {
    mc = curl_multi_poll(multi, nullptr, 0, kPollMilliseconds, nullptr);
    if (mc == CURLM_OK) mc = curl_multi_perform(multi, &running);
  }
  CURLcode result = CURLE_OK;
  bool ended = false;
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
    if (msg->msg == CURLMSG_DONE) {
      result = msg->data.result;
      ended = true;
    }
  }
  if (mc != CURLM_OK) {
    multiFailure = curl_multi_strerror(mc);
  } else if (!ended && !s.cancelled) {
    multiFailure = "the transfer ended without an answer";
  }
  {
    std::lock_guard lock(s.multiMutex);
    s.multi = nullptr;
  }
  curl_multi_remove_handle(multi, easy);
  curl_multi_cleanup(multi);
  return result;
}

void Classify(State& s, CURL* easy, CURLcode code, const std::string& multiFailure, const char* errorBuffer) {
  const DownloadRequest& r = s.request;
  if (s.cancelled) return s.Finish(DownloadError::Cancelled, "cancelled");
  if (!multiFailure.empty()) return s.Finish(DownloadError::Unreachable, multiFailure);
  switch (code) {
    case CURLE_OK: {
      std::string unusable = r.check ? r.check(s.bytes) : std::string();
      if (!unusable.empty()) return s.Finish(DownloadError::Unusable, unusable);
      return s.Finish(DownloadError::None, "");
    }
    case CURLE_FILESIZE_EXCEEDED:
      return s.Finish(DownloadError::TooLarge, "more than " + std::to_string(r.maxBytes) + " bytes");
    case CURLE_WRITE_ERROR:
      if (s.tooLarge) return s.Finish(DownloadError::TooLarge, "more than " + std::to_string(r.maxBytes) + " bytes");
      break;
    case CURLE_OPERATION_TIMEDOUT:
      return s.Finish(DownloadError::TimedOut, "no whole answer within " + SecondsText(r.timeoutSeconds) + " s");
    case CURLE_HTTP_RETURNED_ERROR: {
      long status = 0;
      curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
      return s.Finish(DownloadError::HttpStatus, "HTTP " + std::to_string(status));
    }
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT: return s.Finish(DownloadError::BadAddress, "not an http or https address");
    default: break;
  }
  s.Finish(DownloadError::Unreachable, errorBuffer[0] != '\0' ? errorBuffer : curl_easy_strerror(code));
}

void Work(State& s) {
  CURL* easy = curl_easy_init();
  if (easy == nullptr) return s.Finish(DownloadError::Unreachable, "the download could not start");
  char errorBuffer[CURL_ERROR_SIZE] = {};
  Configure(easy, s, errorBuffer);
  std::string multiFailure;
  const CURLcode code = Transfer(s, easy, multiFailure);
  Classify(s, easy, code, multiFailure, errorBuffer);
  curl_easy_cleanup(easy);
}

const std::vector<std::uint8_t>& NoBytes() {
  static const std::vector<std::uint8_t> none;
  return none;
}

}  // namespace

Download::~Download() { Cancel(); }
Download::Download(Download&&) noexcept = default;
Download& Download::operator=(Download&& other) noexcept {
  if (this != &other) {
    Cancel();
    state_ = std::move(other.state_);
  }
  return *this;
}

bool Download::IsWebAddress(std::string_view address) {
  auto startsWith = [&](std::string_view scheme) {
    if (address.size() <= scheme.size()) return false;
    for (size_t i = 0; i < scheme.size(); ++i) {
      if (std::tolower(static_cast<unsigned char>(address[i])) != scheme[i]) return false;
    }
    return true;
  };
  const size_t schemeLength = startsWith("https://") ? 8 : startsWith("http://") ? 7 : 0;
  if (schemeLength == 0 || address[schemeLength] == '/') return false;
  // Control characters and spaces have no place in an address; an opener could read them otherwise.
  return std::none_of(address.begin(), address.end(),
                      [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; });
}

Download Download::Start(DownloadRequest request) {
  Download d;
  d.state_ = std::make_shared<State>();
  d.state_->request = std::move(request);
  if (!IsWebAddress(d.state_->request.address)) {
    d.state_->Finish(DownloadError::BadAddress, "not an http or https address");
    return d;
  }
  Pool().Run(d.state_, Work);
  return d;
}

bool Download::done() const { return state_ != nullptr && state_->finished.load(std::memory_order_acquire); }

DownloadError Download::error() const { return done() ? state_->error : DownloadError::None; }

const std::string& Download::whyNot() const {
  static const std::string none;
  return done() ? state_->whyNot : none;
}

const std::vector<std::uint8_t>& Download::bytes() const { return done() ? state_->bytes : NoBytes(); }

void Download::Cancel() {
  if (state_ == nullptr || done()) return;
  state_->cancelled = true;
  state_->Wake();
}

}  // namespace engine
