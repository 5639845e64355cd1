// Input list files through the main window: WRITE to file, READ from file, ADD from file
// and RESTORE LAST, with the chooser driven by object name and message boxes answered
// by a scripted platform. Each test works in its own temporary working directory.
#include "ChFile.h"
#include "Finput.h"
#include "Printt.h"
#include "fakeplatform.h"
#include "filesizelimit.h"
#include "windowtest.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <memory>

#include <sys/resource.h>
#include <sys/stat.h>

using kestor::ChFile;
using kestor::Finput;
using kestor::Platform;
using kestor::testing::AddPart;
using kestor::testing::FakePlatform;
using kestor::testing::FileSizeLimit;
using kestor::testing::ScratchDir;

namespace {

// Used for reading and writing alike, whenever the path cannot be opened as a regular file or the
// list cannot be written out.
const QString kUnable = QStringLiteral("UNABLE TO OPEN FILE");
// Given when the file opens but a record in it cannot be accepted; the reading stops there.
const QString kDamaged = QStringLiteral("FILE DAMAGED");
// Given for a record whose quantity is an integer but not positive. Unlike the damage message, it
// does not end the reading.
const QString kQtyMsg = QStringLiteral("The quantity must be an integer.");
const QString kConfirm = QStringLiteral("ARE YOU SURE TO DELETE EXISTING DATA?");

QByteArray Blanks(int n) { return QByteArray(n, ' '); }

}  // namespace

// Drives the input list through the main window's own buttons. Answers to questions must be
// scripted before the click that raises them, because the question is asked and answered inside
// that click.
class tst_InputFiles : public QObject {
  Q_OBJECT

 private:
  // Made first and given up last, so the working directory exists for as long as the window does.
  std::unique_ptr<ScratchDir> tmp_;
  std::unique_ptr<FakePlatform> platform_;
  // Built on *platform_, so it has to be destroyed before the platform; cleanup() does this
  // explicitly.
  std::unique_ptr<Finput> finput_;

  // The default type QWidget serves where the kind of control does not matter, as in the
  // comparison with focusWidget().
  template <typename T = QWidget>
  T* in(QWidget* window, const char* name) {
    T* w = window->findChild<T*>(QString::fromLatin1(name));
    if (!w) qFatal("no control %s", name);
    return w;
  }
  void click(QWidget* window, const char* name) {
    QTest::mouseClick(in<QPushButton>(window, name), Qt::LeftButton);
  }
  QString path(const QString& name) const { return QDir(tmp_->path()).filePath(name); }
  // WriteOnly truncates, so an existing file is replaced. The file is closed when f goes out of
  // scope, which puts all bytes in place before the window reads them.
  void writeFile(const QString& name, const QByteArray& bytes) {
    QFile f(path(name));
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
  }
  QByteArray readFile(const QString& name) {
    QFile f(path(name));
    // The marker tells a file that does not exist from an empty one, since an empty table is
    // written as a file of zero bytes.
    if (!f.open(QIODevice::ReadOnly)) return "(missing)";
    return f.readAll();
  }
  void add(const QString& length, const QString& qty) { AddPart(*finput_, length, qty); }
  // Entries have the form "length:quantity", such as "2500:4", in the order of the table, longest
  // first.
  QStringList table() { return kestor::testing::PartTableEntries(*finput_); }
  // The texts of the list box, as opposed to table(). Checking both shows that the display follows
  // the data.
  QStringList lines() {
    auto* list = in<QListWidget>(finput_.get(), "List");
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
  }
  // Picks a file of the working directory in the open chooser and presses OK.
  void chooseFile(const QString& name, const QString& multiplier = QStringLiteral("1")) {
    ChFile* chooser = finput_->chooser();
    QVERIFY(chooser->isVisible());
    auto* files = in<QListWidget>(chooser, "File");
    const auto found = files->findItems(name, Qt::MatchExactly);
    QVERIFY2(!found.isEmpty(), qPrintable(name));
    QTest::mouseClick(files->viewport(), Qt::LeftButton, {},
                      files->visualItemRect(found.first()).center());
    // Set each time, because the chooser keeps the quantity of the previous opening.
    in<QLineEdit>(chooser, "Qty")->setText(multiplier);
    // The file is read, and any message answered, before this click returns, so the caller can
    // check the result at once.
    click(chooser, "OK");
  }
  // WRITE to file with a name typed into the chooser.
  void writeTo(const QString& name) {
    click(finput_.get(), "Write");
    ChFile* chooser = finput_->chooser();
    QTest::keyClicks(in<QLineEdit>(chooser, "FName"), name);
    click(chooser, "OK");
    QVERIFY(!chooser->isVisible());
  }

 private slots:
  void init() {
    tmp_ = std::make_unique<ScratchDir>();
    QVERIFY(tmp_->isValid());
    platform_ = std::make_unique<FakePlatform>();
    finput_ = std::make_unique<Finput>(*platform_);
  }
  void cleanup() {
    // The window goes first because it uses the platform, then the working directory is left so
    // that it can be removed. The check for windows comes last, when none may remain.
    finput_.reset();
    platform_.reset();
    QVERIFY(tmp_->leave());
    tmp_.reset();
    QVERIFY2(QApplication::topLevelWidgets().isEmpty(), "a window was left behind");
  }

  void writtenByteForByte_data() {
    QTest::addColumn<QStringList>("entries");  // length, quantity, ...
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty table") << QStringList{} << QByteArray();
    // " 2.5" takes 4 columns and 11 blanks bring it to 15, so the quantity begins in column 16. A
    // blank and CR LF end the line.
    QTest::newRow("quantity in column 16")
        << QStringList{"2.5", "3"} << " 2.5" + Blanks(11) + "3 \r\n";
    // The rows come out by length, not in the order typed. 2.50 loses its trailing zero and
    // 1.23456789 is rounded to 7 significant digits. Each length with its blanks fills 14 columns:
    // " 1000 " is 6 and 8 are added.
    QTest::newRow("descending, from the stored values")
        << QStringList{"2.50", "3", "1000", "12", "1.23456789", "32767"}
        << " 1000 " + Blanks(8) + " 12 \r\n" + " 2.5 " + Blanks(9) + " 3 \r\n" +
               " 1.234568 " + Blanks(4) + " 32767 \r\n";
    // A blank, 12 characters and another blank make exactly 14 columns, so no padding is left and
    // the quantity still begins in column 16.
    QTest::newRow("length filling its zone")
        << QStringList{"0.0001234567", "3"} << QByteArray(" 0.0001234567  3 \r\n");
  }
  void writtenByteForByte() {
    QFETCH(QStringList, entries);
    QFETCH(QByteArray, bytes);
    // Length and quantity alternate in the list, so the loop moves by two. An empty list adds
    // nothing.
    for (int i = 0; i + 1 < entries.size(); i += 2) add(entries[i], entries[i + 1]);
    // An older, longer file of that name is replaced, not overwritten in part.
    writeFile(QStringLiteral("list.inp"), QByteArray(200, 'x'));
    writeTo(QStringLiteral("list.inp"));
    QCOMPARE(readFile(QStringLiteral("list.inp")), bytes);
    QVERIFY(platform_->shown().empty());
    QCOMPARE(finput_->chooser()->filePath(), path(QStringLiteral("list.inp")));
  }

  void writeFailures_data() {
    QTest::addColumn<QString>("name");
    // With no name typed, the path is that of the directory with its separator, which cannot be
    // opened as a file.
    QTest::newRow("no name: the directory itself") << "";
    QTest::newRow("missing directory") << "nowhere/list.inp";
    QTest::newRow("a directory") << "sub";
  }
  void writeFailures() {
    QFETCH(QString, name);
    // Made for the row "a directory"; the other two rows do not use it.
    QVERIFY(QDir(tmp_->path()).mkdir(QStringLiteral("sub")));
    add(QStringLiteral("2.5"), QStringLiteral("3"));
    const QStringList before = table();
    writeTo(name);
    QCOMPARE(platform_->texts(), QStringList{kUnable});
    QCOMPARE(table(), before);
    QVERIFY(!finput_->chooser()->isVisible());
  }

  // A disk that is full: the list cannot be written. That is said, an existing file of
  // the name keeps what it held, and no empty or cut-off file is left in its place.
  void writeOnAFullDisk() {
    add(QStringLiteral("2500"), QStringLiteral("4"));
    add(QStringLiteral("1200"), QStringLiteral("3"));
    writeFile(QStringLiteral("old.inp"), QByteArray("old"));
    {
      // The limit holds until the end of this block, so the checks after it can read and write
      // files normally.
      FileSizeLimit full(8);
      QVERIFY(full.isValid());
      writeTo(QStringLiteral("old.inp"));
      writeTo(QStringLiteral("new.inp"));
    }
    QCOMPARE(platform_->texts(), (QStringList{kUnable, kUnable}));
    // The old contents must survive a failed write, so the target may not be truncated before the
    // new list is complete.
    QCOMPARE(readFile(QStringLiteral("old.inp")), QByteArray("old"));
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("new.inp"))));
    QCOMPARE(table(), (QStringList{"2500:4", "1200:3"}));
  }

  // A device, a pipe or a directory is no file: the input list files and the report file
  // refuse them alike, before anything is read or written.
  void nonRegularFilesAreRefused_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("target");
    // Three operations by three targets give nine rows, so a check missing from one operation
    // shows up by name.
    for (const char* operation : {"write list", "read list", "write report"})
      for (const char* target : {"/dev/null", "directory", "pipe"})
        QTest::addRow("%s to %s", operation, target) << operation << target;
  }
  void nonRegularFilesAreRefused() {
    QFETCH(QString, operation);
    QFETCH(QString, target);
    QString name = target;
    if (target == "directory") {
      name = path(QStringLiteral("sub"));
      QVERIFY(QDir().mkdir(name));
    } else if (target == "pipe") {
      name = path(QStringLiteral("pipe"));
      // Opening a pipe that has nobody at the other end blocks. The file type therefore has to be
      // tested before the open, or this test would hang instead of failing.
      QCOMPARE(::mkfifo(QFile::encodeName(name).constData(), 0600), 0);
    } else if (!QFileInfo::exists(name)) {
      QSKIP("no /dev/null");
    }
    add(QStringLiteral("2.5"), QStringLiteral("3"));
    // The operations are called directly, so that any path can be given without finding it in the
    // chooser's list.
    if (operation == "write list") finput_->SaveInputFile(name);
    if (operation == "read list") finput_->LoadInputFile(name, 1);
    if (operation == "write report") finput_->printt()->WriteReportFile(name);
    QCOMPARE(platform_->texts(), QStringList{kUnable});
    QCOMPARE(table(), QStringList{"2.5:3"});
    // The target must still be what it was. Writing a new file and renaming it over the target
    // would leave a regular file here.
    QVERIFY(!QFileInfo(name).isFile());
  }

  // A huge file is read as a stream and given up at its first damaged field: 4 GiB of
  // zero bytes after one good record take no more memory than a small file.
  void hugeDamagedFileIsGivenUpAtOnce() {
    writeFile(QStringLiteral("huge.dat"), QByteArray("2.5 3\r\n"));
    QFile file(path(QStringLiteral("huge.dat")));
    // Growing the file this way leaves a hole that reads as zero bytes and takes almost no disk
    // space. The shift is done in 64 bits because 4 GiB does not fit an int.
    if (!file.resize(qint64{4} << 30)) QSKIP("no room for a sparse file of 4 GiB");
    rusage before{};
    // ru_maxrss is the highest value so far and does not fall again, so the difference shows how
    // far the reading pushed it up. The bound of 256 * 1024 KiB is 256 MiB, a sixteenth of the
    // file.
    QCOMPARE(getrusage(RUSAGE_SELF, &before), 0);
    click(finput_.get(), "Read");
    chooseFile(QStringLiteral("huge.dat"));
    rusage after{};
    QCOMPARE(getrusage(RUSAGE_SELF, &after), 0);
    QCOMPARE(platform_->texts(), QStringList{kDamaged});
    // The record before the damage has been taken over and stays.
    QCOMPARE(table(), QStringList{"2.5:3"});
    // The peak resident size (in KiB) has not grown by anything near the file's size.
    QVERIFY2(after.ru_maxrss - before.ru_maxrss < 256 * 1024,
             qPrintable(QString::number(after.ru_maxrss - before.ru_maxrss)));
  }

  // While ADD's message for a refused record waits for the user, the file is not held
  // open; the reading goes on after it where it stopped.
  void fileIsClosedWhileAMessageWaits() {
    QByteArray bytes;
    // Forty records, of which number 20 has the quantity 0 and raises the message. The 4000 blanks
    // put it about 76,000 bytes into the file, so the reading has to resume far from the start.
    for (int i = 1; i <= 40; ++i) bytes += QByteArray::number(i) + (i == 20 ? " 0" : " 1") + Blanks(4000) + "\r\n";
    writeFile(QStringLiteral("long.dat"), bytes);
    // On Linux this directory holds one link for each open descriptor of the process, and the
    // link's target names the file.
    const QString dir = QStringLiteral("/proc/self/fd");
    if (!QFileInfo(dir).isDir()) QSKIP("no /proc");
    QStringList openWhileAsked;
    // Called while the message is up, which is the moment at which the descriptors have to be
    // looked at.
    platform_->onMessage = [&] {
      for (const QFileInfo& fd : QDir(dir).entryInfoList(QDir::System | QDir::Files))
        if (fd.symLinkTarget().endsWith(QStringLiteral("long.dat"))) openWhileAsked << fd.fileName();
    };
    finput_->LoadInputFile(path(QStringLiteral("long.dat")), 1);
    QCOMPARE(platform_->texts(), QStringList{kQtyMsg});
    QVERIFY2(openWhileAsked.isEmpty(), qPrintable(openWhileAsked.join(' ')));
    // Slots are filled from 1 and NextSlot is the first free one. Thirty-nine accepted records
    // fill slots 1 to 39, so no record was lost or read twice around the message.
    QCOMPARE(finput_->state().NextSlot, 40);
  }

  void roundTrip() {
    const QStringList typed{"98765.43", "2500", "1000.5", "12.75", "0.125", "1.23456789"};
    for (int i = 0; i < typed.size(); ++i) add(typed[i], QString::number(i + 1));
    // A copy, not a reference, because reading the file clears and refills the state it is
    // compared with.
    const auto before = finput_->state();
    writeTo(QStringLiteral("round.dat"));

    platform_->answer(Platform::Answer::Yes);
    click(finput_.get(), "Read");
    // The table is already empty while the chooser is still waiting for a file: Yes clears it
    // before anything is read.
    QCOMPARE(finput_->state().NextSlot, 1);
    chooseFile(QStringLiteral("round.dat"));
    QCOMPARE(platform_->texts(), QStringList{kConfirm});

    const auto& after = finput_->state();
    QCOMPARE(after.NextSlot, before.NextSlot);
    for (int i = 1; i < before.NextSlot; ++i) {
      QCOMPARE(after.PartQty[i], before.PartQty[i]);
      if (before.PartLen[i] == 1.23456789f) {
        // Written with 7 digits: it comes back as the value nearest to 1.234568.
        QCOMPARE(after.PartLen[i], 1.234568f);
        // The two values are neighbouring floats, about 0.00000012 apart. QCOMPARE compares floats
        // with a tolerance and would take them as equal, so the difference is checked with a plain
        // !=.
        QVERIFY(after.PartLen[i] != before.PartLen[i]);
      } else {
        QCOMPARE(after.PartLen[i], before.PartLen[i]);
      }
    }
    QCOMPARE(lines().first(), QStringLiteral(" 98765.43  1"));
    // Typed last with quantity 6, the length 1.23456789 is sorted in front of 0.125 and so stands
    // fifth, at index 4.
    QCOMPARE(lines()[4], QStringLiteral(" 1.234568  6"));
  }

  void readingMergesAndSorts_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("multiplier");
    QTest::addColumn<QStringList>("expected");
    // Two records of length 1 merge into one entry, 2 + 5 = 7, and the ascending file ends up in
    // descending order.
    QTest::newRow("ascending with a repeated length")
        << QByteArray("1 2\r\n2.5 1\r\n3 4\r\n1 5\r\n") << 1 << QStringList{"3:4", "2.5:1", "1:7"};
    QTest::newRow("commas, LF only, no final line end")
        << QByteArray("3,4\n2.5,1\n1,7") << 1 << QStringList{"3:4", "2.5:1", "1:7"};
    // The multiplier applies to each quantity: 4 * 2 = 8 and 7 * 2 = 14.
    QTest::newRow("multiplier 2 doubles") << QByteArray("3 4\r\n1 7\r\n") << 2
                                          << QStringList{"3:8", "1:14"};
    QTest::newRow("blank lines after the last record")
        << QByteArray("3 4\r\n\r\n  \r\n\r\n") << 1 << QStringList{"3:4"};
    QTest::newRow("empty file") << QByteArray() << 1 << QStringList{};
  }
  void readingMergesAndSorts() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, multiplier);
    QFETCH(QStringList, expected);
    writeFile(QStringLiteral("in.dat"), bytes);
    click(finput_.get(), "Read");
    chooseFile(QStringLiteral("in.dat"), QString::number(multiplier));
    // The table is empty at the start, so READ does not ask for confirmation and no answer is
    // scripted.
    QVERIFY(platform_->shown().empty());
    QCOMPARE(table(), expected);
    QCOMPARE(lines().size(), expected.size());
    QVERIFY(!finput_->chooser()->isVisible());
  }

  void commaFileReadsLikeAWrittenOne() {
    add(QStringLiteral("1000"), QStringLiteral("2"));
    add(QStringLiteral("2.5"), QStringLiteral("3"));
    add(QStringLiteral("0.75"), QStringLiteral("10"));
    writeTo(QStringLiteral("written.inp"));
    const QStringList written = table();
    writeFile(QStringLiteral("commas.inp"), "1000,2\r\n2.5,3\r\n0.75,10\r\n");

    platform_->answer(Platform::Answer::Yes);
    click(finput_.get(), "Read");
    chooseFile(QStringLiteral("commas.inp"));
    QCOMPARE(table(), written);
    writeTo(QStringLiteral("again.inp"));
    // Comparing the bytes shows that the separator used in the source file leaves no trace in the
    // stored values.
    QCOMPARE(readFile(QStringLiteral("again.inp")), readFile(QStringLiteral("written.inp")));
  }

  void addFromFileAddsToTheList() {
    add(QStringLiteral("5"), QStringLiteral("1"));
    add(QStringLiteral("2"), QStringLiteral("4"));
    writeFile(QStringLiteral("more.dat"), "5 2\r\n3 1\r\n");
    click(finput_.get(), "Fadd");
    QCOMPARE(finput_->state().FileMode, kestor::FileMode::AddInput);
    chooseFile(QStringLiteral("more.dat"), QStringLiteral("3"));
    QVERIFY(platform_->shown().empty());  // no question before adding
    // Length 5 had 1 and gains 2 * 3, giving 7. Length 3 is new with 1 * 3, and length 2 is not in
    // the file and keeps its 4.
    QCOMPARE(table(), QStringList({"5:7", "3:3", "2:4"}));
    QCOMPARE(lines().first(), QStringLiteral(" 5  7"));
  }

  void quantityZeroIsSkipped() {
    writeFile(QStringLiteral("zero.dat"), "4 2\r\n3 0\r\n2 1\r\n1 -2\r\n");
    click(finput_.get(), "Read");
    chooseFile(QStringLiteral("zero.dat"));
    // One message for each of the two refused records. The record between them is still read, so
    // the first refusal does not stop the file.
    QCOMPARE(platform_->texts(), QStringList({kQtyMsg, kQtyMsg}));
    QCOMPARE(table(), QStringList({"4:2", "2:1"}));
    // The last record was skipped: its values stay in the fields, the focus on Qty.
    QCOMPARE(in<QLineEdit>(finput_.get(), "Length")->text(), QStringLiteral("1"));
    QCOMPARE(in<QLineEdit>(finput_.get(), "Qty")->text(), QStringLiteral("-2"));
    QCOMPARE(finput_->focusWidget(), in<QWidget>(finput_.get(), "Qty"));
  }

  void damagedFiles_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("multiplier");
    QTest::addColumn<QStringList>("kept");
    // The length 4 has no quantity after it. Records completed before the damage are kept, here
    // and in the rows below.
    QTest::newRow("cut short after a length") << QByteArray("5 1\r\n3 2\r\n4") << 1
                                              << QStringList{"5:1", "3:2"};
    // 20000 fits 16 bits by itself, but 20000 * 2 = 40000 exceeds 32767. The first record was
    // already doubled to 2, and the last one is not reached.
    QTest::newRow("20000 with the multiplier 2")
        << QByteArray("5 1\r\n2 20000\r\n1 1\r\n") << 2 << QStringList{"5:2"};
    QTest::newRow("quantity above 16 bits") << QByteArray("5 1\r\n2 40000\r\n") << 1
                                            << QStringList{"5:1"};
    // Each record is valid alone, but the sum 40000 does not fit. The entry keeps its first 20000
    // instead of a wrapped value, and the record after it is not read.
    QTest::newRow("merged quantity above 16 bits")
        << QByteArray("2 20000\r\n2 20000\r\n1 1\r\n") << 1 << QStringList{"2:20000"};
    QTest::newRow("letters") << QByteArray("5 1\r\nfive 2\r\n") << 1 << QStringList{"5:1"};
    QTest::newRow("quantity with a fraction") << QByteArray("5 1\r\n2 1.5\r\n") << 1
                                              << QStringList{"5:1"};
    QTest::newRow("length 0") << QByteArray("5 1\r\n0 2\r\n1 1\r\n") << 1 << QStringList{"5:1"};
    QTest::newRow("negative length") << QByteArray("-5 1\r\n") << 1 << QStringList{};
    // 1e300 is a valid number for a double but lies far above the largest float, about 3.4e38, and
    // lengths are stored as floats.
    QTest::newRow("length too large to store") << QByteArray("5 1\r\n1e300 1\r\n") << 1
                                               << QStringList{"5:1"};
  }
  void damagedFiles() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, multiplier);
    QFETCH(QStringList, kept);
    writeFile(QStringLiteral("bad.dat"), bytes);
    click(finput_.get(), "Read");
    chooseFile(QStringLiteral("bad.dat"), QString::number(multiplier));
    // Exactly one message: the damage ends the reading, and no further record is tried or
    // reported.
    QCOMPARE(platform_->texts(), QStringList{kDamaged});
    QCOMPARE(table(), kept);
    QCOMPARE(lines().size(), kept.size());
    QVERIFY(!finput_->chooser()->isVisible());
  }

  void moreThanHundredLengths() {
    QByteArray bytes;
    // All 101 lengths differ, so none merge and the last record needs one entry more than the
    // table holds.
    for (int i = 1; i <= 101; ++i) bytes += QByteArray::number(i) + " 1\r\n";
    writeFile(QStringLiteral("many.dat"), bytes);
    click(finput_.get(), "Read");
    chooseFile(QStringLiteral("many.dat"));
    QCOMPARE(platform_->texts(), QStringList{kDamaged});
    // Slots 1 to 100 are full. The refused length 101 would have sorted to the front, so a 100 in
    // slot 1 shows that it was turned away before anything was moved.
    QCOMPARE(finput_->state().NextSlot, 101);
    QCOMPARE(finput_->state().PartLen[1], 100.f);
    // This slot exists in the array but must stay untouched.
    QCOMPARE(finput_->state().PartLen[101], 0.f);
  }

  void readFailuresChangeNothing() {
    add(QStringLiteral("5"), QStringLiteral("1"));
    // The empty name makes path() return the directory itself, so both a missing file and a
    // directory are tried.
    for (const QString& name : {QStringLiteral("missing.dat"), QString()}) {
      platform_->clearShown();
      finput_->LoadInputFile(path(name), 1);
      QCOMPARE(platform_->texts(), QStringList{kUnable});
      QCOMPARE(table(), QStringList{"5:1"});
    }
    // OK with no file picked: the directory cannot be read as a file; the chooser closes.
    platform_->clearShown();
    click(finput_.get(), "Fadd");
    click(finput_->chooser(), "OK");
    QCOMPARE(platform_->texts(), QStringList{kUnable});
    QVERIFY(!finput_->chooser()->isVisible());
  }

  void readAsksBeforeClearing() {
    // Empty list: the chooser opens without a question.
    click(finput_.get(), "Read");
    QVERIFY(platform_->shown().empty());
    QVERIFY(finput_->chooser()->isVisible());
    QCOMPARE(finput_->state().FileMode, kestor::FileMode::ReadInput);
    click(finput_->chooser(), "Cancel");

    // With lines: No keeps the list and opens no chooser.
    add(QStringLiteral("5"), QStringLiteral("1"));
    // No answer has been scripted, and the question then counts as No.
    click(finput_.get(), "Read");
    QCOMPARE(platform_->texts(), QStringList{kConfirm});
    QCOMPARE(table(), QStringList{"5:1"});
    QVERIFY(!finput_->chooser()->isVisible());

    // Yes empties the list before a file is chosen; CANCEL leaves it empty.
    platform_->answer(Platform::Answer::Yes);
    click(finput_.get(), "Read");
    // The list is lost as soon as Yes is given, not when a file is read, so cancelling the chooser
    // does not bring it back.
    QCOMPARE(table(), QStringList{});
    QVERIFY(finput_->chooser()->isVisible());
    click(finput_->chooser(), "Cancel");
    QCOMPARE(table(), QStringList{});
    QVERIFY(!finput_->chooser()->isVisible());
  }

  void restoreLast() {
    // The question comes with an empty list too; No changes nothing and reads nothing.
    writeFile(QStringLiteral("tmp.inp"), "7 1\r\n3 2\r\n");
    click(finput_.get(), "Restore");
    QCOMPARE(platform_->texts(), QStringList{kConfirm});
    QCOMPARE(table(), QStringList{});

    add(QStringLiteral("5"), QStringLiteral("1"));
    // Drops the first question from the record, so the check below counts the second one alone.
    platform_->clearShown();
    platform_->answer(Platform::Answer::Yes);
    click(finput_.get(), "Restore");
    QCOMPARE(platform_->texts(), QStringList{kConfirm});
    // The entry 5:1 is gone: the file replaces the list and is not added to it.
    QCOMPARE(table(), QStringList({"7:1", "3:2"}));
    // The chooser's multiplier plays no part, and tmp.inp is not written.
    QCOMPARE(readFile(QStringLiteral("tmp.inp")), QByteArray("7 1\r\n3 2\r\n"));
  }

  void restoreLastWithoutTmpInp() {
    add(QStringLiteral("5"), QStringLiteral("1"));
    click(finput_.get(), "Restore");  // No
    QCOMPARE(platform_->texts(), QStringList{kConfirm});
    QCOMPARE(table(), QStringList{"5:1"});

    platform_->clearShown();
    platform_->answer(Platform::Answer::Yes);
    click(finput_.get(), "Restore");
    // The order matters: the question comes first, and the missing file is noticed after the
    // answer.
    QCOMPARE(platform_->texts(), QStringList({kConfirm, kUnable}));
    // The list is cleared before the file is opened, so a failed restore leaves it empty.
    QCOMPARE(table(), QStringList{});
    QVERIFY(!QFile::exists(path(QStringLiteral("tmp.inp"))));
  }

  void chooserIsMadeOnceAndClosedByEnd() {
    ChFile* chooser = finput_->chooser();
    QVERIFY(!chooser->isVisible());
    click(finput_.get(), "Write");
    // The same object serves each opening, which is how the directory and the quantity last
    // between them.
    QCOMPARE(finput_->chooser(), chooser);
    QCOMPARE(finput_->state().FileMode, kestor::FileMode::WriteInput);
    platform_->answer(Platform::Answer::Ok);
    click(finput_.get(), "End");
    // The pointer is still used after END, so END has to hide the chooser; it is destroyed with
    // the window in cleanup().
    QVERIFY(!chooser->isVisible());
  }
};

QTEST_MAIN(tst_InputFiles)
#include "tst_inputfiles.moc"
