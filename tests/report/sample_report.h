// A report window, part table and result window as they stand after a run with two bar
// lengths that followed a run with four: slots 2 and 3 still hold the older texts.
// Part list and cutting instructions are off; tests switch them on as they need.
#pragma once

#include "report.h"

namespace kestor::testing {

inline ReportInput SampleReport() {
  ReportInput in;
  in.DateText = "22-Dec-2026";
  in.CapText1 = "Job 17";
  in.CapText2 = "Frame";
  in.BotText1 = "Checked:";
  in.BotText2 = "Signed:";
  in.parts = {{2500.0F, 4}, {2.5F, 3}};
  in.WCut = "3";
  in.BarCount = 2;
  in.List = {"3 x 6000 =  2500 + 2500 ; residue 994",
             "1 x 3000 =  2.5 + 2.5 + 2.5 ; residue 2983.5"};
  in.TotalBars = {" 1", " 3", " 7", " 9"};
  in.Label1 = {"of 3000.00", "of 6000.00", "of 1000.00", "of 2000.00"};
  in.TotalLength = " 21000";
  in.Wastage = " 5965.5";
  return in;
}

}  // namespace kestor::testing
