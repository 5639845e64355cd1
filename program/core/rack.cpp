#include "rack.h"

#include "messages.h"
#include "numtext.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestor {

namespace {

// A text that reads back as exactly this float: its 7-digit form where that does, else
// the double form of its value (which always does).
std::string ExactText(float value) {
  std::string text = ShortForm(value);
  if (SingleValue(text) != value) text = ShortForm(static_cast<double>(value));
  return text;
}

// A rack piece's length as the rack file writes it: as entered when that rounds to the
// stored one (so the list line reads the same after a restart), else the stored one.
std::string LengthText(const RackPiece& p) {
  std::string length = ShortForm(p.entered);
  if (SingleValue(length) != p.length) length = ExactText(p.length);
  return length;
}

}  // namespace

std::vector<RackPiece> Rack::pieces() const {
  std::vector<RackPiece> out;
  for (int slot = 1; slot <= table_.size(); ++slot)
    out.push_back(RackPiece{table_.PartLen[slot], table_.entered(slot), table_.PartQty[slot]});
  return out;
}

bool Rack::setMinOffcut(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
  if (b == e) {
    minOffcut_ = 0;
    minOffcutText_.clear();
    return true;
  }
  const auto value = SingleValue(text);
  if (!value || !(*value >= 0) || !std::isfinite(*value)) return false;
  minOffcut_ = *value;
  minOffcutText_ = ExactText(*value);
  return true;
}

RackEntry CheckRackEntry(std::string_view lengthText, std::string_view countText) {
  const EntryCheck check = CheckEntry(lengthText, countText);
  RackEntry entry;
  entry.message = check.refusal.message;
  entry.focusCount = check.refusal.field == EntryField::Quantity;
  entry.length = check.length;
  entry.count = check.quantity;
  return entry;
}

std::string RackText(const Rack& rack) {
  std::string text = "# KESTOR stock on hand: length and number of pieces\r\n";
  text += "MIN OFFCUT";
  if (!rack.minOffcutText().empty()) text += " " + rack.minOffcutText();
  text += "\r\n";
  for (const RackPiece& p : rack.pieces())
    text += LengthText(p) + " " + std::to_string(p.count) + "\r\n";
  return text;
}

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    const size_t start = i;
    while (i < line.size() && !IsBlank(line[i])) ++i;
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

// The fields of each line of a file kept by hand (LF or CR LF line ends), blank lines and
// comment lines ("#" first) left out; nothing where a line holds a NUL or a stray carriage
// return, which no editor leaves in such a file.
std::optional<std::vector<std::vector<std::string_view>>> Records(std::string_view text) {
  std::vector<std::vector<std::string_view>> records;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.find('\0') != std::string_view::npos || line.find('\r') != std::string_view::npos)
      return std::nullopt;
    auto fields = Fields(line);
    if (fields.empty() || fields[0].front() == '#') continue;
    records.push_back(std::move(fields));
  }
  return records;
}

}  // namespace

std::optional<Rack> ParseRackText(std::string_view text) {
  Rack rack;
  bool minSeen = false;
  const auto records = Records(text);
  if (!records) return std::nullopt;
  for (const std::vector<std::string_view>& fields : *records) {
    if (fields[0] == "MIN" && fields.size() >= 2 && fields[1] == "OFFCUT") {
      if (minSeen || fields.size() > 3) return std::nullopt;
      minSeen = true;
      if (!rack.setMinOffcut(fields.size() == 3 ? fields[2] : std::string_view{}))
        return std::nullopt;
      continue;
    }
    if (fields.size() != 2) return std::nullopt;
    const RackEntry entry = CheckRackEntry(fields[0], fields[1]);
    if (entry.message || rack.refusal(entry.length, entry.count)) return std::nullopt;
    rack.insert(entry.length, static_cast<int16_t>(entry.count));
  }
  return rack;
}

namespace {

std::string Join(const std::string& dir, const char* name) {
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

enum class Read { Ok, Missing, Failed };

Read ReadWhole(const std::string& path, std::string& bytes) {
  bytes.clear();
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return errno == ENOENT ? Read::Missing : Read::Failed;
  // Only a regular file holds a rack; a fifo or device would block or never end.
  if (!S_ISREG(st.st_mode)) return Read::Failed;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return Read::Failed;
  // A rack of 100 lines is a few kilobytes; a much larger file is no rack file.
  constexpr size_t kMaxBytes = size_t{1} << 20;
  char buffer[8192];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      close(fd);
      return Read::Failed;
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<size_t>(got));
    if (bytes.size() > kMaxBytes) {
      close(fd);
      return Read::Failed;
    }
  }
  close(fd);
  return Read::Ok;
}

// Writes bytes into path (created or truncated) and flushes them to the disk.
bool WriteWhole(const std::string& path, const std::string& bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      close(fd);
      return false;
    }
    done += static_cast<size_t>(put);
  }
  const bool synced = fsync(fd) == 0;
  return close(fd) == 0 && synced;
}

// Writes bytes to target through temp, renamed over it.
bool ReplaceWhole(const std::string& temp, const std::string& target, const std::string& bytes) {
  if (!WriteWhole(temp, bytes)) {
    unlink(temp.c_str());
    return false;
  }
  if (rename(temp.c_str(), target.c_str()) != 0) {
    unlink(temp.c_str());
    return false;
  }
  return true;
}

// Renames from to to, unless to exists: true when renamed.
bool RenameNoReplace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the no-replace rename: a hard link fails where a file exists.
  if (link(from.c_str(), to.c_str()) != 0) return false;
  return unlink(from.c_str()) == 0;
}

}  // namespace

RackLoad LoadRackFile(const std::string& dir) {
  RackLoad load;
  const std::string path = Join(dir, kRackFileName);
  std::string bytes;
  const Read read = ReadWhole(path, bytes);
  if (read == Read::Missing) return load;
  if (read == Read::Ok) {
    if (auto rack = ParseRackText(bytes)) {
      load.status = RackLoad::Status::Loaded;
      load.rack = std::move(*rack);
      return load;
    }
  }
  load.status = RackLoad::Status::Stuck;
  for (int n = 1; n <= 9999; ++n) {
    const std::string name = "stock-damaged-" + std::to_string(n) + ".txt";
    if (RenameNoReplace(path, Join(dir, name.c_str()))) {
      load.status = RackLoad::Status::KeptAside;
      load.keptAs = name;
      break;
    }
    if (errno != EEXIST) break;
  }
  return load;
}

bool SaveRackFile(const std::string& dir, const Rack& rack) {
  const std::string path = Join(dir, kRackFileName);
  const std::string temp = Join(dir, kRackTempName);
  const std::string backup = Join(dir, kRackBackupName);
  const std::string backupTemp = backup + ".tmp";
  // The new text first, so that nothing is touched when it cannot be written at all.
  if (!WriteWhole(temp, RackText(rack))) {
    unlink(temp.c_str());
    return false;
  }
  std::string old;
  const Read read = ReadWhole(path, old);
  if (read == Read::Failed || (read == Read::Ok && !ReplaceWhole(backupTemp, backup, old))) {
    unlink(temp.c_str());
    return false;
  }
  if (rename(temp.c_str(), path.c_str()) != 0) {
    unlink(temp.c_str());
    return false;
  }
  // The rename reaches the disk with the directory.
  const int dfd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    fsync(dfd);
    close(dfd);
  }
  return true;
}

}  // namespace kestor

namespace kestor {

RackTake TakeBetween(const Rack& before, const Rack& after) {
  RackTake take;
  const auto b = before.pieces();
  const auto a = after.pieces();
  // Both longest first: one pass over the two lists.
  size_t i = 0, j = 0;
  while (i < b.size() || j < a.size()) {
    if (j == a.size() || (i < b.size() && b[i].length > a[j].length)) {
      take.taken.push_back(b[i++]);
    } else if (i == b.size() || a[j].length > b[i].length) {
      take.added.push_back(a[j++]);
    } else {
      RackPiece diff = b[i];
      if (b[i].count > a[j].count) {
        diff.count = static_cast<int16_t>(b[i].count - a[j].count);
        take.taken.push_back(diff);
      } else if (a[j].count > b[i].count) {
        diff = a[j];
        diff.count = static_cast<int16_t>(a[j].count - b[i].count);
        take.added.push_back(diff);
      }
      ++i;
      ++j;
    }
  }
  return take;
}

std::string RackTakeText(const RackTake& take) {
  std::string text = "# KESTOR the last take from stock: pieces it took, offcuts it added\r\n";
  for (const RackPiece& p : take.taken)
    text += "TAKEN " + LengthText(p) + " " + std::to_string(p.count) + "\r\n";
  for (const RackPiece& p : take.added)
    text += "ADDED " + LengthText(p) + " " + std::to_string(p.count) + "\r\n";
  return text;
}

std::optional<RackTake> ParseRackTakeText(std::string_view text) {
  // Each list is read into a rack of its own, which sorts it and refuses what no rack
  // holds; a length twice is no list a take writes.
  Rack taken, added;
  const auto records = Records(text);
  if (!records) return std::nullopt;
  for (const std::vector<std::string_view>& fields : *records) {
    if (fields.size() != 3 || (fields[0] != "TAKEN" && fields[0] != "ADDED"))
      return std::nullopt;
    Rack& list = fields[0] == "TAKEN" ? taken : added;
    const RackEntry entry = CheckRackEntry(fields[1], fields[2]);
    if (entry.message || list.refusal(entry.length, entry.count)) return std::nullopt;
    const int size = list.size();
    list.insert(entry.length, static_cast<int16_t>(entry.count));
    if (list.size() == size) return std::nullopt;
  }
  return RackTake{taken.pieces(), added.pieces()};
}

RackUndo UndoTakeOn(const Rack& now, const RackTake& take) {
  RackUndo undo;
  undo.rack = now;
  for (const RackPiece& p : take.added) {
    const int line = undo.rack.find(p.length);
    int16_t there = 0;
    if (line < undo.rack.size() && undo.rack.pieces()[size_t(line)].length == p.length)
      there = undo.rack.pieces()[size_t(line)].count;
    if (there < p.count) {
      RackPiece gone = p;
      gone.count = static_cast<int16_t>(p.count - there);
      undo.missing.push_back(gone);
    }
    if (there == 0) continue;
    const RackPiece kept = undo.rack.pieces()[size_t(line)];
    undo.rack.remove(line);
    if (kept.count > p.count)
      undo.rack.insert(kept.entered, static_cast<int16_t>(kept.count - p.count));
  }
  for (const RackPiece& p : take.taken) {
    if (undo.rack.refusal(p.entered, double(p.count))) {
      undo.room = false;
      continue;
    }
    undo.rack.insert(p.entered, p.count);
  }
  return undo;
}

RackLoad RackStore::load() {
  RackLoad load = LoadRackFile(dir_);
  rack_ = load.rack;
  stuck_ = load.status == RackLoad::Status::Stuck;
  lastTake_.reset();
  // The last take, kept for UNDO TAKE across a restart; one that cannot be read is no
  // undo.
  std::string bytes;
  if (load.status == RackLoad::Status::Loaded &&
      ReadWhole(Join(dir_, kRackUndoName), bytes) == Read::Ok) {
    lastTake_ = ParseRackTakeText(bytes);
  }
  ++revision_;
  return load;
}

bool RackStore::change(const Rack& changed) {
  if (stuck_ || !SaveRackFile(dir_, changed)) return false;
  rack_ = changed;
  ++revision_;
  return true;
}

bool RackStore::take(const Rack& after) {
  const Rack before = rack_;
  if (!change(after)) return false;
  lastTake_ = TakeBetween(before, after);
  // Kept on disk too, written whole like the rack file; should that fail, the undo is
  // still there until the program ends.
  const std::string undo = Join(dir_, kRackUndoName);
  ReplaceWhole(undo + ".tmp", undo, RackTakeText(*lastTake_));
  return true;
}

bool RackStore::undoTake() {
  if (!lastTake_) return false;
  const RackUndo undo = previewUndoTake();
  if (!undo.room || !change(undo.rack)) return false;
  lastTake_.reset();
  unlink(Join(dir_, kRackUndoName).c_str());
  return true;
}

}  // namespace kestor
