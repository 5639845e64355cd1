// The main window's runs from the rack: CUT with FROM STOCK checked plans with the rack
// entry of the least-stock optimiser, and TAKE FROM STOCK of the result window applies
// the plan to the rack.
#include "Finput.h"

#include "Output.h"
#include "Stock.h"
#include "messages.h"
#include "platform.h"
#include "resultreader.h"
#include "savefile.h"

#include "filecheck.h"
#include "inputlist.h"

#include <QFile>
#include <QLineEdit>

namespace kestor {

CutCheck Finput::checkRackCut(const std::string (&barTexts)[4], const std::string& cutText) {
  // The bar lengths are the lengths to buy, none of them needed; a part longer than all of
  // them may still come from the rack, and one that nothing holds is listed as not cut.
  bool anyBar = false;
  for (const std::string& t : barTexts) anyBar = anyBar || !(t.empty() || t == "0");
  CutCheck check = anyBar ? CheckCutInput({barTexts[0], barTexts[1], barTexts[2], barTexts[3]},
                                          0.0f, cutText)
                          : CheckCutInput({"1", "", "", ""}, 0.0f, cutText);
  if (!anyBar) {
    check.BarLen = {};
    check.BarCount = 0;
  }
  if (check.ok && check.BarCount == 0 && rack_->rack().empty()) {
    check.ok = false;
    check.message = kNoBarLengths;
    check.focus = CutCheck::Focus::Bar;
    check.barField = 0;
  }
  return check;
}

void Finput::fillRackRequest(CalcRequest& request, const CutCheck& check) {
  request.optimiser = std::string(kOptimiserNames[1]);
  request.entry = CalcEntry::Rack;
  const Rack& rack = rack_->rack();
  RackStock& stock = request.rack;
  stock.stocks = 0;
  for (const RackPiece& p : rack.pieces()) {
    stock.stockLen[size_t(stock.stocks)] = p.length;
    stock.onHand[size_t(stock.stocks)] = p.count;
    ++stock.stocks;
  }
  for (int b = 0; b < check.BarCount; ++b) {
    stock.stockLen[size_t(stock.stocks)] = check.BarLen[static_cast<size_t>(b)];
    stock.onHand[size_t(stock.stocks)] = -1;
    ++stock.stocks;
  }
  stock.minOffcut = rack.minOffcut();
  // The bar table is not the rack run's: the lengths to buy stand in it for the report.
  request.lastBar = static_cast<int16_t>(check.BarCount > 0 ? check.BarCount - 1 : 0);
  runRackRevision_ = rack_->revision();
}

bool Finput::loadRackRun(Output& out) {
  QFile file(QString::fromLatin1(kResultFileName));
  if (!file.open(QIODevice::ReadOnly)) {
    platform_.message(this, QString::fromLatin1(kUnableToOpen), Platform::Buttons::Ok);
    return false;
  }
  const QByteArray bytes = file.readAll();
  const auto result = ParseRackResult(std::string_view(bytes.constData(), size_t(bytes.size())));
  if (!result) {
    platform_.message(this, QString::fromLatin1(kFileDamaged), Platform::Buttons::Ok);
    return false;
  }
  int bought = 0;
  for (const RackResult::Stock& s : result->stock) bought += s.rack ? 0 : 1;
  state_.BarCount = static_cast<int16_t>(std::min(bought, 4));
  out.LoadRackResult(*result, rack_->rack().minOffcut());
  rackPlan_ = RackPlanShown{*result, runRackRevision_, false};
  return true;
}

void Finput::takeFromStock() {
  if (!rackPlan_) return;
  if (rackPlan_->taken) {
    platform_.message(output(), QString::fromLatin1(kPlanTakenAlready), Platform::Buttons::Ok);
    return;
  }
  if (rackPlan_->revision != rack_->revision()) {
    platform_.message(output(), QString::fromLatin1(kStalePlan), Platform::Buttons::Ok);
    return;
  }
  if (platform_.message(output(), QString::fromLatin1(kConfirmTake), Platform::Buttons::YesNo) !=
      Platform::Answer::Yes)
    return;
  Rack after = rack_->rack();
  for (const RackResult::Stock& s : rackPlan_->result.stock) {
    if (!s.rack || s.used == 0) continue;
    const int line = after.find(s.length);
    // The plan was made from this very rack, so its lengths and counts are there.
    if (line >= after.size() || after.pieces()[size_t(line)].length != s.length ||
        after.pieces()[size_t(line)].count < s.used) {
      platform_.message(output(), QString::fromLatin1(kStalePlan), Platform::Buttons::Ok);
      return;
    }
    const RackPiece piece = after.pieces()[size_t(line)];
    after.remove(line);
    if (piece.count > s.used)
      after.insert(piece.entered, static_cast<int16_t>(piece.count - s.used));
  }
  for (const RackResult::Pieces& p : rackPlan_->result.offcuts) {
    if (p.count > Rack::kMaxCount || after.refusal(p.length, double(p.count))) {
      platform_.message(output(), QString::fromLatin1(kNoRoomForOffcuts), Platform::Buttons::Ok);
      return;
    }
    after.insert(p.length, static_cast<int16_t>(p.count));
  }
  if (!rack_->take(after)) {
    platform_.message(output(), QString::fromLatin1(kRackNotWritten), Platform::Buttons::Ok);
    return;
  }
  rackPlan_->taken = true;
  output()->setTakeEnabled(false);
  if (stock_) stock_->refresh();
}

void Finput::LoadStockFile(const QString& path, int16_t multiplier) {
  QFile file(path);
  if (!IsPlainFile(QFile::encodeName(path).toStdString()) || !file.open(QIODevice::ReadOnly)) {
    platform_.message(stock_, QString::fromLatin1(kUnableToOpen), Platform::Buttons::Ok);
    return;
  }
  InputListReader reader([&file](char* buffer, size_t size) -> std::ptrdiff_t {
    return static_cast<std::ptrdiff_t>(file.read(buffer, static_cast<qint64>(size)));
  });
  // The rack keeps its MIN OFFCUT; its lengths are the file's.
  Rack loaded = rack_->rack();
  loaded.clear();
  InputListReader::Status status;
  while ((status = reader.next()) == InputListReader::Status::Record) {
    const InputRecord& record = reader.record();
    const auto count = MultiplyQuantity(record.quantity, multiplier);
    if (!count || *count < 1 || loaded.refusal(record.length, double(*count))) {
      status = InputListReader::Status::Unreadable;
      break;
    }
    loaded.insert(record.length, *count);
  }
  if (status != InputListReader::Status::End) {
    platform_.message(stock_, QString::fromLatin1(kFileDamaged), Platform::Buttons::Ok);
    return;
  }
  if (!rack_->change(loaded)) {
    platform_.message(stock_, QString::fromLatin1(kRackNotWritten), Platform::Buttons::Ok);
    return;
  }
  if (stock_) stock_->refresh();
}

void Finput::SaveStockFile(const QString& path) {
  std::vector<float> lengths;
  std::vector<int16_t> counts;
  for (const RackPiece& p : rack_->rack().pieces()) {
    lengths.push_back(p.length);
    counts.push_back(p.count);
  }
  const std::string text = InputListText(lengths, counts);
  // Written whole or not at all, as the part list is.
  const bool ok = WriteWholeFile(path, text);
  if (!ok) platform_.message(stock_, QString::fromLatin1(kUnableToOpen), Platform::Buttons::Ok);
}

}  // namespace kestor
