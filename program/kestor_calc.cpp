// kestor_calc: one optimiser call in a process of its own. KESTOR starts it for every
// CUT, so that a search that takes minutes never freezes the windows and can be ended
// at any moment without harm to the program.
//
// It reads one request from standard input (calcrequest.h), loads the optimiser library
// the request names from the directory this program lies in, calls the entry the
// request names (_calc, or _calc_rack of kestor_ls for a plan from the stock on hand)
// with the request's arguments and exits 0 when the call returns; the result is the
// result file that the entry writes. Only a name from the fixed list of optimiser libraries is loaded,
// never a path, and the result file is a bare name in the working directory, never a
// path. A request it cannot read ends it with kCalcExitBadRequest, a library or entry
// point it cannot load with kCalcExitNoLibrary, the reason on standard error. What the
// library puts on standard error reaches the program as it stands: a plan that could
// not be written is said there in a fixed line (replace_file.h).
#include "calcrequest.h"
#include "kestor_2.h"
#include "kestor_ls.h"

#include <dlfcn.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace {

using CalcFunction = decltype(&_calc);
using RackFunction = decltype(&_calc_rack);
static_assert(kestor::kMaxRackStocks == KESTOR_RACK_MAX_STOCK);

// All of standard input, up to one byte more than the longest request.
bool ReadRequestBytes(std::string& bytes) {
  char buffer[4096];
  while (bytes.size() <= kestor::kMaxRequestSize) {
    const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.append(buffer, static_cast<size_t>(got));
  }
  return false;
}

// The directory of this program's file, with its trailing slash; empty when unknown.
std::string OwnDirectory() {
  char path[4096];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  const std::string exe(path, static_cast<size_t>(length));
  const size_t slash = exe.rfind('/');
  return slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
}

}  // namespace

int main() {
  // A search whose program has gone is of no use to anyone: end with it.
  prctl(PR_SET_PDEATHSIG, SIGKILL);

  std::string bytes;
  if (!ReadRequestBytes(bytes)) {
    std::fputs("kestor_calc: the request could not be read\n", stderr);
    return kestor::kCalcExitBadRequest;
  }
  std::optional<kestor::CalcRequest> request = kestor::DecodeCalcRequest(bytes);
  if (!request) {
    std::fputs("kestor_calc: the request is not valid\n", stderr);
    return kestor::kCalcExitBadRequest;
  }

  const std::string directory = OwnDirectory();
  if (directory.empty()) {
    std::fputs("kestor_calc: the directory of the program is not known\n", stderr);
    return kestor::kCalcExitNoLibrary;
  }
  const std::string path = directory + "lib" + request->optimiser + ".so";
  void* const library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* why = dlerror();
    std::fprintf(stderr, "%s\n", why ? why : path.c_str());
    return kestor::kCalcExitNoLibrary;
  }
  kestor::CalcRequest& r = *request;
  const std::string entry(kestor::kEntryNames[static_cast<size_t>(r.entry)]);
  dlerror();
  void* const symbol = dlsym(library, entry.c_str());
  if (!symbol) {
    std::fprintf(stderr, "%s: no entry point %s\n", path.c_str(), entry.c_str());
    return kestor::kCalcExitNoLibrary;
  }
  switch (r.entry) {
    case kestor::CalcEntry::Calc:
      reinterpret_cast<CalcFunction>(symbol)(r.resultFile.c_str(), r.barLen.data(), r.lastBar,
                                             r.cutWidth, r.n, r.partLen.data(),
                                             r.partQty.data());
      break;
    case kestor::CalcEntry::Rack:
      reinterpret_cast<RackFunction>(symbol)(r.resultFile.c_str(), r.rack.stocks,
                                             r.rack.stockLen.data(), r.rack.onHand.data(),
                                             r.rack.minOffcut, r.cutWidth, r.n,
                                             r.partLen.data(), r.partQty.data());
      break;
  }
  return 0;
}
