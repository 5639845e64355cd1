// Times the cutting diagram of a plan of 100 patterns: laid out and painted whole at the
// width of a window (what the DIAGRAM window does when it opens or changes its width),
// and written as a PDF file with the report's lines before it (what "PDF" with "Cutting
// diagram" does once the file is chosen).
//
//   build/default/bin/bench_diagram
#include "Diagram.h"
#include "cutdiagram.h"
#include "cutplan.h"
#include "printline.h"
#include "reportprinter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>

#include <random>
#include <string>
#include <vector>

namespace {

// 100 patterns on bars of 12000, 6000 and 3000: 3 to 60 pieces each from 25 part lengths
// between 40 and 2950, so that many pieces are labelled above their bars; counts 1 to 40.
kestor::CutPlan HundredPatterns() {
  std::mt19937 random(7);
  std::vector<int> lengths;
  for (int i = 0; i < 25; ++i) lengths.push_back(40 + (i * i * 47) % 2911);
  const int bars[3] = {12000, 6000, 3000};
  std::vector<std::string> lines;
  for (int p = 0; p < 100; ++p) {
    const int bar = bars[p % 3];
    const int limit = 3 + static_cast<int>(random() % 58);
    std::string line = std::to_string(1 + random() % 40) + " x " + std::to_string(bar) + " = ";
    int used = 0, pieces = 0;
    for (;;) {
      const int piece = lengths[random() % lengths.size()];
      if (used + piece + 3 > bar || pieces == limit) break;
      line += " " + std::to_string(piece) + " +";
      used += piece + 3;
      ++pieces;
    }
    if (pieces == 0) line += " " + std::to_string(bar - 3) + " +", used = bar;
    line.pop_back();
    lines.push_back(line + "; residue " + std::to_string(bar - used));
  }
  kestor::CutPlan plan;
  kestor::ParsePatternLines(lines, plan);
  plan.cutWidth = 3;
  plan.bars = {{" 30", "3000.00"}, {" 40", "6000.00"}, {" 50", "12000.00"}};
  plan.totalLengthText = " 930000";
  plan.totalWasteText = " 12345";
  plan.totalLength = 930000;
  plan.totalWaste = 12345;
  return plan;
}

void BM_ScreenDrawing(benchmark::State& state) {
  const kestor::CutPlan plan = HundredPatterns();
  if (!plan.ok()) state.SkipWithError(plan.error.c_str());
  QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
  QFont font(QStringLiteral("Liberation Sans"));
  font.setPointSizeF(9);
  const int width = 900;
  for (auto _ : state) {
    const kestor::CutDiagram diagram(plan, font, &probe, width);
    QImage image(width, static_cast<int>(diagram.height()) + 1,
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    diagram.paintPage(painter, 0);
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_ScreenDrawing)->Unit(benchmark::kMillisecond);

void BM_PdfFile(benchmark::State& state) {
  const kestor::CutPlan plan = HundredPatterns();
  QTemporaryDir dir;
  std::vector<kestor::PrintLine> lines;
  for (int i = 0; i < 120; ++i) lines.push_back(kestor::PrintLine().text("a report line").zone().number(i * 1.5));
  for (auto _ : state) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("bench.pdf")));
    const bool ok = kestor::PrintLines(printer, lines, [&](QPainter& painter) {
      return kestor::PaintDiagramPages(painter, plan, kestor::DiagramPrintFont(),
                                       [&] { return printer.newPage(); });
    });
    if (!ok) state.SkipWithError("the PDF was not written");
  }
}
BENCHMARK(BM_PdfFile)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
