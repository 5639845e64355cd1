/*
 * Reads a file into a string and picks a CalcInput out of its JSON text. A Reader holds the text
 * and one position; find_key moves that position behind a key, and number, accept and array
 * advance it from there. Each key is searched from the start of the text, so the keys may come in
 * any order.
 */
#include "input_file.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace kestor::reference {

namespace {

// A reader for the small subset of JSON the input files use: one object whose values are
// numbers or arrays of numbers or of arrays of numbers.
class Reader {
 public:
  explicit Reader(std::string text) : text_(std::move(text)) {}

  // Positions the reader just after `"key":`.
  bool find_key(const std::string& key) {
    // Takes the first place where the quoted key occurs, at any depth, and fails if no colon
    // follows it there.
    const std::string quoted = "\"" + key + "\"";
    const size_t at = text_.find(quoted);
    if (at == std::string::npos) return false;
    pos_ = at + quoted.size();
    skip_blanks();
    if (pos_ >= text_.size() || text_[pos_] != ':') return false;
    ++pos_;
    return true;
  }

  bool number(double& value) {
    skip_blanks();
    const char* begin = text_.c_str() + pos_;
    char* end = nullptr;
    // strtod needs the terminating zero that c_str provides; an unmoved end means that no number
    // was found.
    value = std::strtod(begin, &end);
    if (end == begin) return false;
    pos_ += static_cast<size_t>(end - begin);
    return true;
  }

  bool accept(char c) {
    skip_blanks();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  // Reads `[a, b, ...]`, each element by `element`.
  template <class F>
  bool array(F element) {
    // An empty array succeeds without calling element. After a comma another element must follow,
    // so a trailing comma fails.
    if (!accept('[')) return false;
    if (accept(']')) return true;
    do {
      if (!element()) return false;
    } while (accept(','));
    return accept(']');
  }

 private:
  // The cast matters because isspace is undefined for negative values, which a plain char can
  // hold.
  void skip_blanks() {
    while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
  }

  std::string text_;
  size_t pos_ = 0;
};

}  // namespace

bool read_whole_file(const std::string& path, std::string& text) {
  // Binary mode keeps line ends as they are, so results compare byte for byte.
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  text = bytes.str();
  return true;
}

std::string read_result_file(const std::string& path) {
  std::string text;
  return read_whole_file(path, text) ? text : "(no file)";
}

bool read_input_file(const std::string& path, CalcInput& input, std::string& error) {
  std::string text;
  if (!read_whole_file(path, text)) {
    error = "cannot read " + path;
    return false;
  }
  Reader reader(text);
  // Cleared only once the file has been read: a missing file leaves the caller's input alone,
  // while a later error leaves it partly filled.
  input = CalcInput{};

  std::vector<double> bars;
  if (!reader.find_key("bars") || !reader.array([&] {
        double v = 0;
        if (!reader.number(v)) return false;
        bars.push_back(v);
        return true;
      }) ||
      bars.empty() || bars.size() > 5) {
    error = path + ": `bars` must be an array of 1 to 5 numbers";
    return false;
  }
  // Bars keep the order of the file, which must therefore list them ascending.
  for (size_t b = 0; b < bars.size(); ++b) input.bars[b] = static_cast<float>(bars[b]);
  input.last_bar = static_cast<int16_t>(bars.size() - 1);

  double cut = 0;
  if (!reader.find_key("cut") || !reader.number(cut)) {
    error = path + ": `cut` must be a number";
    return false;
  }
  input.cut_width = static_cast<float>(cut);

  int n = 0;
  bool too_many = false;
  if (!reader.find_key("parts") || !reader.array([&] {
        double len = 0, qty = 0;
        if (!reader.accept('[') || !reader.number(len) || !reader.accept(',') ||
            !reader.number(qty) || !reader.accept(']'))
          return false;
        // Checked before the write, so the arrays never overflow; the flag lets the message below
        // tell this from a malformed pair.
        if (n >= 100) {
          too_many = true;
          return false;
        }
        ++n;
        input.len[n] = static_cast<float>(len);
        // The conversion drops a fraction, so 2.7 becomes 2.
        input.qty[n] = static_cast<int16_t>(qty);
        return true;
      })) {
    error = path + (too_many ? ": more than 100 parts" : ": `parts` must be pairs of numbers");
    return false;
  }
  input.n = static_cast<int16_t>(n);
  return true;
}

}  // namespace kestor::reference
