// The fuzzer built with the ordinary compiler: a seeded mutation loop over a corpus of
// real files. It cannot see which branches an input reaches, so it keeps the corpus as
// given and stacks a few random edits on a corpus file for each run; the same seed and
// options make the same inputs. An input that crashes, trips a sanitizer or runs past the
// time limit is written next to the corpus as crash-… or timeout-… so it can be kept.
//
//   varokett_fuzz TARGET [-runs=N] [-seed=S] [-max_total_time=SECONDS] [-max_len=BYTES]
//                 [-timeout=SECONDS] [-artifact_prefix=DIR/] CORPUS_DIR_OR_FILE...
//   varokett_fuzz -list
//
// Given only files and no -runs, each file is run once (to replay a finding).
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "FuzzTarget.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

// UBSan's own runtime does not call ASan's death callback: a report aborts instead, and
// the abort handler saves the input.
extern "C" const char* __ubsan_default_options() { return "abort_on_error=1"; }

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The defaults stand for "not given": runs below 0 leaves the count to main, maxTotalTime 0 sets
// no time limit, and maxLen 0 makes main derive a length from the corpus. A timeout of 0 switches
// the per-input limit off, since alarm(0) arms nothing.
struct Options {
  std::string target;
  long long runs = -1;
  unsigned seed = 1;
  double maxTotalTime = 0.0;
  size_t maxLen = 0;
  unsigned timeout = 20;
  std::string artifactPrefix = "./";
  std::vector<std::string> paths;
};

// What is running now, for the handlers that save it when the process dies.
const std::uint8_t* g_data = nullptr;
size_t g_size = 0;
// Both names are composed by Run before the target starts, so a handler has nothing to format or
// allocate while the process is dying.
char g_crashPath[4096] = {};
char g_timeoutPath[4096] = {};

// Runs inside signal handlers, perhaps with a broken heap, so it keeps to plain system calls on
// memory set up beforehand: no streams, no strings, no allocation. A null g_data means no input is
// running or it has been saved already.
void SaveCurrent(const char* path) {
  if (g_data == nullptr || path[0] == '\0') return;
  const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  size_t done = 0;
  // write may take fewer bytes than asked, so the loop goes on from where it stopped; an error
  // gives up and keeps what was written so far.
  while (done < g_size) {
    const ssize_t n = write(fd, g_data + done, g_size - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  close(fd);
  g_data = nullptr;  // saved once, whichever handler comes first
  const char said[] = "fuzz: the input that failed is saved as ";
  [[maybe_unused]] ssize_t w = write(2, said, sizeof said - 1);
  w = write(2, path, strlen(path));
  w = write(2, "\n", 1);
}

// For the two callers that have no signal number to tell a crash from a timeout: the sanitizer's
// callback and the terminate handler.
void OnDeath() { SaveCurrent(g_crashPath); }

void OnSignal(int sig) {
  SaveCurrent(sig == SIGALRM ? g_timeoutPath : g_crashPath);
  if (sig == SIGALRM) {
    const char said[] = "fuzz: an input ran past the time limit\n";
    [[maybe_unused]] ssize_t w = write(2, said, sizeof said - 1);
  }
  // With the default action back in place, raising the signal again ends the process by that same
  // signal, so whoever started the fuzzer sees a failure and not a normal exit.
  signal(sig, SIG_DFL);
  raise(sig);
}

void InstallHandlers() {
#if defined(__SANITIZE_ADDRESS__)
  __sanitizer_set_death_callback(OnDeath);
#endif
  // Run does not catch, so an exception that escapes a reader ends up here. Rethrowing it is the
  // way to reach its message; one not derived from std::exception keeps the default text.
  std::set_terminate([] {
    std::string what = "an exception of no standard type";
    try {
      if (std::exception_ptr e = std::current_exception()) std::rethrow_exception(e);
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
    std::fprintf(stderr, "fuzz: an exception left the reader: %s\n", what.c_str());
    // The input is saved before the abort. The SIGABRT handler then runs as well, finds g_data
    // null and saves nothing a second time.
    OnDeath();
    std::abort();
  });
  signal(SIGALRM, OnSignal);
  signal(SIGABRT, OnSignal);
  signal(SIGSEGV, OnSignal);
  signal(SIGFPE, OnSignal);
}

// FNV-1a, for artifact names that differ by content.
std::string Hash(const Bytes& data) {
  std::uint64_t h = 1469598103934665603ull;
  for (std::uint8_t b : data) h = (h ^ b) * 1099511628211ull;
  // Sixteen hexadecimal digits for 64 bits, and the terminating zero.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

// Feeds one input to the target. The order matters: the input and both file names are in place
// before the alarm is armed and the reader starts, because a handler may need them at any moment
// from then on.
void Run(const fuzz::Target& target, const Bytes& data, const Options& options) {
  g_data = data.data();
  g_size = data.size();
  const std::string hash = Hash(data);
  std::snprintf(g_crashPath, sizeof g_crashPath, "%scrash-%s", options.artifactPrefix.c_str(), hash.c_str());
  std::snprintf(g_timeoutPath, sizeof g_timeoutPath, "%stimeout-%s", options.artifactPrefix.c_str(), hash.c_str());
  alarm(options.timeout);
  target.run(fuzz::Input(data.data(), data.size()));
  // Cancels the pending alarm, so the time spent making the next input is not charged to this one.
  alarm(0);
  g_data = nullptr;
}

// A file that cannot be opened reads as empty; no error is reported.
Bytes ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Words worth inserting: every quoted string of the corpus (JSON keys, names, paths) and
// numbers at the edges of the ranges readers take.
std::vector<std::string> Dictionary(const std::vector<Bytes>& corpus) {
  std::vector<std::string> words = {"-1",
                                    "0",
                                    "1",
                                    "-0",
                                    "1e309",
                                    "-1e309",
                                    "1e-46",
                                    "2147483647",
                                    "2147483648",
                                    "-2147483649",
                                    "4294967295",
                                    "4294967296",
                                    "18446744073709551616",
                                    "0.5",
                                    "null",
                                    "true",
                                    "[]",
                                    "{}",
                                    "\"\"",
                                    "[[",
                                    "]]",
                                    "\\u0000",
                                    "\\ud800",
                                    "99999999999999999999999",
                                    "NaN"};
  for (const Bytes& file : corpus) {
    for (size_t i = 0; i < file.size(); ++i) {
      if (file[i] != '"') continue;
      // Looks for the closing quote on the same line, at most 48 bytes on. For "laps" j ends at i
      // + 5, and the word kept is 6 bytes long, its quotes included. Empty strings are passed
      // over.
      size_t j = i + 1;
      while (j < file.size() && j - i < 48 && file[j] != '"' && file[j] != '\n') ++j;
      if (j < file.size() && file[j] == '"' && j - i > 1) words.emplace_back(file.begin() + i, file.begin() + j + 1);
      // Continues after the closing quote, which would otherwise be taken for the opening of
      // another string.
      i = j;
    }
  }
  // unique drops only neighbours that are equal, hence the sort. Without it a key found in every
  // file would be drawn far more often than a rare one.
  std::sort(words.begin(), words.end());
  words.erase(std::unique(words.begin(), words.end()), words.end());
  return words;
}

using Json = nlohmann::json;

// Makes edited copies of corpus files and leaves the corpus itself alone. Every choice draws on
// the one generator through Below, so adding, removing or reordering a draw changes all the inputs
// that follow for a given seed.
class Mutator {
 public:
  Mutator(unsigned seed, const std::vector<Bytes>& corpus, size_t maxLen)
      : random_(seed), corpus_(corpus), words_(Dictionary(corpus)), maxLen_(maxLen) {
    for (const Bytes& file : corpus_) {
      // The last argument turns exceptions off: a file that is not JSON, such as a picture or a
      // sound, comes back as a discarded value and gets an empty slot, which keeps docs_ in step
      // with corpus_ by index.
      Json doc = Json::parse(file.begin(), file.end(), nullptr, false);
      docs_.push_back(doc.is_discarded() ? std::nullopt : std::optional<Json>(std::move(doc)));
    }
  }

  Bytes Next() {
    // For an empty corpus this is 0 and not a valid index, so both uses below test for emptiness
    // first.
    const size_t pick = Below(corpus_.size());
    // Byte edits mostly break a JSON file's syntax, so half the time a JSON file is edited
    // as a tree instead: its readers then see sound syntax with unsound values.
    if (!corpus_.empty() && docs_[pick] && Below(2) == 0) {
      // A copy, because the parsed original serves later picks too.
      Json doc = *docs_[pick];
      const size_t edits = 1 + Below(4);
      for (size_t i = 0; i < edits; ++i) EditTree(doc);
      // -1 writes everything on one line, 1 puts line breaks in and indents by one space, so
      // readers meet both layouts.
      const std::string text = doc.dump(Below(2) == 0 ? -1 : 1);
      Bytes data(text.begin(), text.end());
      // One time in four the finished text also gets a byte edit, which may break its syntax after
      // all.
      if (Below(4) == 0) Edit(data);
      return data;
    }
    Bytes data = corpus_.empty() ? Bytes{} : corpus_[pick];
    // One to three edits half the time, one to twelve otherwise: light damage gets deep into a
    // reader, heavy damage tries its early checks.
    const size_t edits = 1 + Below(Below(2) == 0 ? 3 : 12);
    for (size_t i = 0; i < edits; ++i) Edit(data);
    if (data.size() > maxLen_) data.resize(maxLen_);
    return data;
  }

 private:
  // Lists the tree's nodes, parents before children. The root is always first, so the list is
  // never empty. The pointers hold only until the tree changes, which is why EditTree collects
  // them anew for each edit.
  static void Nodes(Json& node, std::vector<Json*>& out) {
    // Bounds the work on huge documents; nodes past the first 20000 are not picked for editing.
    if (out.size() >= 20000) return;
    out.push_back(&node);
    if (node.is_structured()) {
      for (Json& child : node) Nodes(child, out);
    }
  }

  // Strips the quotes a corpus word carries, because dump puts its own around a string; leaving
  // them would give a text with quotes inside it.
  std::string Word() {
    std::string w = words_[Below(words_.size())];
    if (w.size() >= 2 && w.front() == '"' && w.back() == '"') w = w.substr(1, w.size() - 2);
    return w;
  }

  void EditTree(Json& doc) {
    std::vector<Json*> nodes;
    Nodes(doc, nodes);
    Json& n = *nodes[Below(nodes.size())];
    static const double kNumbers[] = {
        0.0,          -0.0,         -1.0,          1.0,          0.5,  1e-45, -1e-45,  3.4e38, -3.4e38, 1e300, -1e300,
        2147483647.0, 2147483648.0, -2147483649.0, 4294967296.0, 1e19, -1e19, 65536.0, 255.0,  256.0,   1e6,   1e9};
    // Eleven draws for nine cases: 9 and 10 both fall to the default, so copying a part is twice
    // as likely as any other edit.
    switch (Below(11)) {
      case 0: n = kNumbers[Below(std::size(kNumbers))]; break;
      case 1:
        // Either -39 to 0 or 0 to 69999, the second range reaching past what 16 bits hold.
        n = static_cast<std::int64_t>(Below(2) == 0 ? -static_cast<std::int64_t>(Below(40))
                                                    : static_cast<std::int64_t>(Below(70000)));
        break;
      case 2:
        // Flips the sign or scales by a thousand, so 3 becomes -3.0 or 3000.0; an integer turns
        // into a floating-point value either way.
        if (n.is_number()) n = n.get<double>() * (Below(2) == 0 ? -1.0 : 1000.0);
        break;
      case 3: {
        static const char* kTexts[] = {"",        "x",  "..",   "../../../etc/passwd", "/etc/passwd",
                                       "a/b/c",   "\\", "%s%n", "\xe4\xbd\xa0",        "NaN",
                                       "Infinity"};
        n = Below(2) == 0 ? std::string(kTexts[Below(std::size(kTexts))]) : Word();
        if (Below(8) == 0) n = std::string(1 + Below(5000), 'A');
        break;
      }
      case 4: n = Below(3) == 0 ? Json(nullptr) : Json(Below(2) == 0); break;
      case 5: n = Below(2) == 0 ? Json::array() : Json::object(); break;
      case 6:  // remove a child
        if (n.is_array() && !n.empty()) {
          n.erase(Below(n.size()));
        } else if (n.is_object() && !n.empty()) {
          auto it = n.begin();
          // Object iterators only step one at a time, so advance walks to the chosen member.
          std::advance(it, static_cast<long>(Below(n.size())));
          n.erase(it);
        }
        break;
      case 7:  // repeat a child
        if (n.is_array() && !n.empty()) {
          // Held by value: push_back can move the array's elements, and a reference to one would
          // dangle from the second round on.
          const Json child = n[Below(n.size())];
          const size_t times = 1 + Below(Below(4) == 0 ? 200 : 4);
          for (size_t i = 0; i < times; ++i) n.push_back(child);
        } else if (n.is_object()) {
          // The drawn word may be a key the object already has; its value is then replaced instead
          // of a member being added.
          n[Word()] = *nodes[Below(nodes.size())];
        }
        break;
      case 8: n = Json::array({n}); break;
      default: {  // a copy of another part of the tree
        // The part copied may contain n, which nests the tree in itself: in {"a":1}, putting the
        // root in place of the 1 gives {"a":{"a":1}}.
        const Json other = *nodes[Below(nodes.size())];
        n = other;
        break;
      }
    }
  }

  // Uniform over 0 to n - 1. For n = 0 it returns 0, as n - 1 would wrap round to the largest
  // size; callers that index with the result must rule out emptiness themselves.
  size_t Below(size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(random_); }
  std::uint8_t Byte() { return static_cast<std::uint8_t>(Below(256)); }

  void Edit(Bytes& d) {
    // One past the end is allowed, so an insertion can also append, and an empty input can grow.
    const size_t at = Below(d.size() + 1);
    switch (Below(11)) {
      case 0:  // flip a bit
        if (!d.empty()) d[Below(d.size())] ^= static_cast<std::uint8_t>(1u << Below(8));
        break;
      case 1:  // a random byte
        if (!d.empty()) d[Below(d.size())] = Byte();
        break;
      case 2: {  // an edge byte
        static constexpr std::uint8_t kEdges[] = {0, 1, 0x7f, 0x80, 0xff, '"', '\\', '[', '{', ',', ':', '-', '.'};
        if (!d.empty()) d[Below(d.size())] = kEdges[Below(std::size(kEdges))];
        break;
      }
      case 3: {  // insert random bytes
        const size_t n = 1 + Below(8);
        for (size_t i = 0; i < n; ++i) d.insert(d.begin() + static_cast<long>(std::min(at, d.size())), Byte());
        break;
      }
      case 4: {  // delete a run
        if (d.empty()) break;
        const size_t from = Below(d.size());
        // from lies inside the data, so at least one byte remains, and the length never exceeds
        // what remains: with 10 bytes and from = 8 it is 1 or 2.
        const size_t n = 1 + Below(std::min<size_t>(d.size() - from, Below(2) == 0 ? 4 : 256));
        d.erase(d.begin() + static_cast<long>(from), d.begin() + static_cast<long>(from + n));
        break;
      }
      case 5: {  // repeat a run
        if (d.empty() || d.size() > maxLen_) break;
        const size_t from = Below(d.size());
        const size_t n = 1 + Below(std::min<size_t>(d.size() - from, 128));
        // Copied out first, since a vector must not be given a range of itself to insert.
        const Bytes run(d.begin() + static_cast<long>(from), d.begin() + static_cast<long>(from + n));
        const size_t times = 1 + Below(Below(4) == 0 ? 64 : 3);
        // Stops once the length limit is reached, so the data overshoots it by less than one run
        // of at most 128 bytes.
        for (size_t i = 0; i < times && d.size() < maxLen_; ++i)
          d.insert(d.begin() + static_cast<long>(at), run.begin(), run.end());
        break;
      }
      case 6: {  // a piece of another corpus file
        if (corpus_.empty()) break;
        const Bytes& other = corpus_[Below(corpus_.size())];
        if (other.empty()) break;
        const size_t from = Below(other.size());
        const size_t n = 1 + Below(std::min<size_t>(other.size() - from, 512));
        d.insert(d.begin() + static_cast<long>(at), other.begin() + static_cast<long>(from),
                 other.begin() + static_cast<long>(from + n));
        break;
      }
      case 7:
      case 8: {  // a word, inserted or written over what is there
        const std::string& w = words_[Below(words_.size())];
        // A word longer than the data can only be inserted. Overwriting keeps the length, so in a
        // binary file whatever follows stays at its offset.
        if (Below(2) == 0 || d.size() < w.size()) {
          d.insert(d.begin() + static_cast<long>(at), w.begin(), w.end());
        } else {
          std::copy(w.begin(), w.end(), d.begin() + static_cast<long>(Below(d.size() - w.size() + 1)));
        }
        break;
      }
      case 9: {  // a little-endian count at its edges (binary formats)
        static constexpr std::uint32_t kCounts[] = {0,      1,       0x7f,       0x80,        0xff,       0x100,
                                                    0xffff, 0x10000, 0x7fffffff, 0x80000000u, 0xffffffffu};
        if (d.size() < 4) break;
        const std::uint32_t v = kCounts[Below(std::size(kCounts))];
        // Leaves room for four bytes whichever width is drawn next: for 10 bytes the position is 0
        // to 6.
        const size_t pos = Below(d.size() - 3);
        const size_t width = Below(2) == 0 ? 2 : 4;
        // Lowest byte first: 0x100 in four bytes is 00 01 00 00. At width 2 the upper half is
        // dropped, so 0x7fffffff writes ff ff.
        for (size_t i = 0; i < width; ++i) d[pos + i] = static_cast<std::uint8_t>(v >> (8 * i));
        break;
      }
      default: {  // a number's digits changed
        if (d.empty()) break;
        // Searches forward from a random place to the next digit; with none before the end the
        // data stays as it is.
        size_t pos = Below(d.size());
        while (pos < d.size() && (d[pos] < '0' || d[pos] > '9')) ++pos;
        if (pos < d.size()) d[pos] = static_cast<std::uint8_t>('0' + Below(10));
        break;
      }
    }
  }

  std::mt19937 random_;
  // A reference, so the corpus must outlive the mutator and stay unchanged while it is in use.
  const std::vector<Bytes>& corpus_;
  std::vector<std::optional<Json>> docs_;
  std::vector<std::string> words_;
  size_t maxLen_;
};

// Searching backwards from position 0 can match only at the start, so the rest of the string is
// not scanned.
bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

int Usage() {
  std::fputs(
      "usage: varokett_fuzz TARGET [-runs=N] [-seed=S] [-max_total_time=SECONDS] [-max_len=BYTES]\n"
      "                     [-timeout=SECONDS] [-artifact_prefix=DIR/] CORPUS_DIR_OR_FILE...\n"
      "       varokett_fuzz -list\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-list") {
      for (const fuzz::Target& t : fuzz::Targets())
        std::printf("%.*s\n", static_cast<int>(t.name.size()), t.name.data());
      return 0;
    }
    if (StartsWith(a, "-runs=")) {
      o.runs = std::atoll(a.c_str() + 6);
    } else if (StartsWith(a, "-seed=")) {
      o.seed = static_cast<unsigned>(std::strtoul(a.c_str() + 6, nullptr, 10));
    } else if (StartsWith(a, "-max_total_time=")) {
      o.maxTotalTime = std::atof(a.c_str() + 16);
    } else if (StartsWith(a, "-max_len=")) {
      o.maxLen = static_cast<size_t>(std::atoll(a.c_str() + 9));
    } else if (StartsWith(a, "-timeout=")) {
      o.timeout = static_cast<unsigned>(std::atoi(a.c_str() + 9));
    } else if (StartsWith(a, "-artifact_prefix=")) {
      // Put straight in front of the file name: "out/" gives out/crash-…, while "out" gives
      // outcrash-….
      o.artifactPrefix = a.substr(17);
    } else if (StartsWith(a, "-")) {
      std::fprintf(stderr, "fuzz: unknown option %s\n", a.c_str());
      return Usage();
    } else if (o.target.empty()) {
      o.target = a;
    } else {
      o.paths.push_back(a);
    }
  }
  if (o.target.empty()) return Usage();
  const fuzz::Target* target = fuzz::FindTarget(o.target);
  if (target == nullptr) {
    std::fprintf(stderr, "fuzz: no target \"%s\" (-list names them)\n", o.target.c_str());
    return 2;
  }

  std::vector<Bytes> corpus;
  bool onlyFiles = !o.paths.empty();
  for (const std::string& p : o.paths) {
    std::error_code ec;
    if (fs::is_directory(p, ec)) {
      onlyFiles = false;
      std::vector<fs::path> files;
      // Only the folder's own files are taken; subfolders are not entered.
      for (const fs::directory_entry& e : fs::directory_iterator(p, ec)) {
        if (e.is_regular_file()) files.push_back(e.path());
      }
      std::sort(files.begin(), files.end());  // the same order everywhere, for the same inputs
      for (const fs::path& f : files) corpus.push_back(ReadBytes(f));
    } else if (fs::is_regular_file(p, ec)) {
      corpus.push_back(ReadBytes(p));
    } else {
      std::fprintf(stderr, "fuzz: %s is neither a file nor a folder\n", p.c_str());
      return 2;
    }
  }
  if (o.maxLen == 0) {
    size_t largest = 0;
    for (const Bytes& b : corpus) largest = std::max(largest, b.size());
    // Room to grow to twice the largest file: 10000 bytes allow 20000, and a corpus of small
    // files, or none, gets 4096.
    o.maxLen = std::max<size_t>(4096, 2 * largest);
  }

  InstallHandlers();
  fuzz::QuietLog quiet;
  const auto start = std::chrono::steady_clock::now();
  long long executions = 0;
  // The corpus goes first and unedited, so a file that already fails shows itself at once. These
  // runs do not count towards -runs, but their time does count towards -max_total_time.
  for (const Bytes& b : corpus) {
    Run(*target, b, o);
    ++executions;
  }
  if (!(onlyFiles && o.runs < 0)) {
    Mutator mutator(o.seed, corpus, o.maxLen);
    // With neither limit given, 100000 runs. With only a time limit, runs stays negative and the
    // loop goes on until the time is up; with both, whichever is reached first ends it. -runs=0
    // runs just the corpus.
    const long long runs = o.runs < 0 && o.maxTotalTime <= 0.0 ? 100000 : o.runs;
    for (long long i = 0; runs < 0 || i < runs; ++i) {
      if (o.maxTotalTime > 0.0 &&
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >= o.maxTotalTime) {
        break;
      }
      Run(*target, mutator.Next(), o);
      ++executions;
      // Every 256 executions, corpus files included in the count.
      if ((executions & 255) == 0) quiet.Clear();
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Reached only when no input failed, because a failure ends the process inside Run.
  std::printf("fuzz %s: %lld executions in %.1f s from %zu corpus files, seed %u, no failure\n", o.target.c_str(),
              executions, seconds, corpus.size(), o.seed);
  return 0;
}
