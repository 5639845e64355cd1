// Preloaded (LD_PRELOAD) into the installed program on the offscreen platform, to see
// that the program starts there and finds its optimiser. Once the program's event loop
// runs, the probe enters one part and one bar length in the main window and presses CUT,
// then checks the plan in the result window and the result file in the working
// directory. Then it loads every library named in KESTOR_PROBE_LIBRARIES (file names,
// separated by blanks) from the program's own directory, the way the program loads an
// optimiser. It ends the program with exit status 0 when all of it worked and 1
// otherwise, and says on standard error what it found.
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLibrary>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

QStringList failures;

void Fail(const QString& what) { failures << what; }

QWidget* Window(const char* name) {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->objectName() == QLatin1String(name)) return widget;
  Fail(QStringLiteral("no window %1").arg(QLatin1String(name)));
  return nullptr;
}

template <typename Control>
Control* Find(QWidget* window, const char* name) {
  Control* control = window ? window->findChild<Control*>(QLatin1String(name)) : nullptr;
  if (window && !control) Fail(QStringLiteral("no control %1").arg(QLatin1String(name)));
  return control;
}

void Type(QWidget* window, const char* name, const QString& text) {
  if (auto* field = Find<QLineEdit>(window, name)) field->setText(text);
}

void Press(QWidget* window, const char* name) {
  if (auto* button = Find<QPushButton>(window, name)) button->click();
}

QString Shown(QWidget* window, const char* name) {
  auto* box = Find<QLineEdit>(window, name);
  return box ? box->text().trimmed() : QString();
}

// A message box means that something went wrong (with the library above all): its text
// is kept and the box closed, so that the handler that opened it can return.
void CloseMessages() {
  if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
    Fail(QStringLiteral("message: ") + box->text());
    box->done(QMessageBox::Ok);
  }
}

void Cut() {
  QWidget* input = Window("Finput");
  if (!input) return;
  QFile::remove(QStringLiteral("tmp.out"));
  // Three parts of 1000 fill one bar of 3000 exactly when the cut takes no width.
  Type(input, "Length", QStringLiteral("1000"));
  Type(input, "Qty", QStringLiteral("3"));
  Press(input, "Add");
  Type(input, "LBar0", QStringLiteral("3000"));
  Type(input, "WCut", QStringLiteral("0"));
  Press(input, "Cut");
  // The plan may also come in after CUT returns, if the optimiser runs apart from the
  // program: wait until the result window shows it or a message came up.
  const QDeadlineTimer deadline(30000);
  const auto settled = [] {
    if (!failures.isEmpty()) return true;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->objectName() != QLatin1String("Output") || !widget->isVisible()) continue;
      auto* bars = widget->findChild<QLineEdit*>(QStringLiteral("TotalBars0"));
      return bars && !bars->text().isEmpty();
    }
    return false;
  };
  if (!settled()) {
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
      if (settled() || deadline.hasExpired()) loop.quit();
    });
    tick.start(20);
    loop.exec();
  }
  if (!QFileInfo(QStringLiteral("tmp.out")).isFile())
    Fail(QStringLiteral("no tmp.out in ") + QDir::currentPath());
  QWidget* output = Window("Output");
  if (!output) return;
  const QString bars = Shown(output, "TotalBars0"), waste = Shown(output, "Wastage");
  std::fprintf(stderr, "kestor probe: CUT gave %s bar(s) of 3000, waste %s\n",
               qPrintable(bars), qPrintable(waste));
  if (bars != QLatin1String("1") || waste != QLatin1String("0"))
    Fail(QStringLiteral("the plan is not one bar without waste"));
}

void LoadLibraries() {
  const QString dir = QCoreApplication::applicationDirPath();
  const QStringList names = qEnvironmentVariable("KESTOR_PROBE_LIBRARIES")
                                .split(QLatin1Char(' '), Qt::SkipEmptyParts);
  if (names.isEmpty()) Fail(QStringLiteral("KESTOR_PROBE_LIBRARIES names no library"));
  for (const QString& name : names) {
    QLibrary library(dir + QLatin1Char('/') + name);
    library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (library.load())
      std::fprintf(stderr, "kestor probe: loaded %s\n", qPrintable(library.fileName()));
    else
      Fail(QStringLiteral("cannot load %1: %2").arg(name, library.errorString()));
  }
}

void Probe() {
  auto* watch = new QTimer(qApp);
  QObject::connect(watch, &QTimer::timeout, &CloseMessages);
  watch->start(50);
  Cut();
  LoadLibraries();
  watch->stop();
  for (const QString& failure : failures)
    std::fprintf(stderr, "kestor probe: FAILED: %s\n", qPrintable(failure));
  std::fflush(stderr);
  // The windows are left as they are: END would ask first.
  std::_Exit(failures.isEmpty() ? 0 : 1);
}

void Start() { QTimer::singleShot(0, &Probe); }

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(Start)
