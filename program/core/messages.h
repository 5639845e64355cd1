// Every text the program shows in a message box, in one place. The texts are shown
// exactly as they stand here, blanks included; the windows and the CUT checks refer to
// them by these names.
#pragma once

namespace kestor {

// Part list entry (main window).
inline constexpr char kLengthNotDecimal[] = "The length must be a decimal value.";
inline constexpr char kQtyNotInteger[] = "The quantity must be an integer.";
inline constexpr char kChooseChange[] = "Choose line to change";
inline constexpr char kChooseDelete[] = "Choose line to delete";
inline constexpr char kConfirmClear[] = "ARE YOU SURE TO DELETE EXISTING DATA?";
inline constexpr char kConfirmExit[] = "EXIT  THE  APPLICATION";
// What the part table cannot take.
inline constexpr char kLengthNotPositive[] = "THE LENGTH MUST BE GREATER THAN 0";
inline constexpr char kTableFull[] = "NO ROOM FOR MORE THAN 100 LENGTHS";
inline constexpr char kQtyTooLarge[] = "THE QUANTITY MUST NOT EXCEED 32767";
inline constexpr char kMergeTooLarge[] = "THE TOTAL QUANTITY OF THIS LENGTH WOULD EXCEED 32767";

// READ ME.
inline constexpr char kReadmeMissing[] = "FILE readme.txt NOT FOUND IN THE WORKING DIRECTORY";
inline constexpr char kNoViewer[] = "NO VIEWER FOR readme.txt COULD BE STARTED";

// Files: input lists, the result file, the report file.
inline constexpr char kUnableToOpen[] = "UNABLE TO OPEN FILE";
inline constexpr char kFileDamaged[] = "FILE DAMAGED";
// A CSV part list or pasted rows: the row at fault is named, then why it was refused.
inline constexpr char kCsvBadLine[] = "FILE DAMAGED IN LINE ";  // + number + ": " + why
inline constexpr char kPasteBadRow[] = "PASTED ROW ";          // + number + ": " + why
inline constexpr char kCsvBadQuotes[] = "THE QUOTES OF A FIELD DO NOT MATCH";
inline constexpr char kRowNotPart[] = "A ROW MUST HOLD A LENGTH AND A QUANTITY";

// CUT: the checks of the bar lengths and the cut width, and the optimiser.
inline constexpr char kBarNotNumeric[] = "The bar length must be a decimal value.";
inline constexpr char kNoBarLengths[] = "Define bar lengths!";
inline constexpr char kPartLongerThanBar[] = "PART LONGER THAN BAR";
inline constexpr char kCutNotNumeric[] = "The cut width must be a decimal value.";
// A cut width below 0 would give a cut back length to the bar.
inline constexpr char kCutNegative[] = "The cut width must not be negative.";
// The optimiser library that cannot be loaded: followed by its name ("kestor_2").
inline constexpr char kNoOptimiser[] = "UNABLE TO LOAD THE OPTIMISER LIBRARY ";
// The helper program that runs the optimiser cannot be started.
inline constexpr char kNoHelper[] = "UNABLE TO START THE OPTIMISER";
// The optimiser's process crashed or ended with an unexpected exit code.
inline constexpr char kOptimiserFailed[] = "THE OPTIMISER STOPPED UNEXPECTEDLY";
// The search ended without writing any plan.
inline constexpr char kNoPlan[] = "NO CUTTING PLAN COULD BE MADE FOR THESE LENGTHS";
// STOP before the search had written any plan.
inline constexpr char kStoppedBeforePlan[] =
    "THE SEARCH WAS STOPPED BEFORE IT FOUND A CUTTING PLAN";
// A plan of the run could not be written (a full disk, say). When an earlier plan of
// the same run was written, it is shown, with the second text after a blank line.
inline constexpr char kUnableToWrite[] = "UNABLE TO WRITE THE RESULT FILE";
inline constexpr char kNotTheBestPlan[] = "THE PLAN SHOWN IS NOT THE BEST FOUND";

// The rack (STOCK window and its file "stock.txt").
inline constexpr char kRackNotWritten[] =
    "UNABLE TO WRITE THE STOCK FILE stock.txt; THE STOCK WAS NOT CHANGED";
// Followed by the name the damaged file was kept under.
inline constexpr char kRackKeptAside[] =
    "THE STOCK FILE stock.txt IS DAMAGED OR UNREADABLE; THE STOCK STARTS EMPTY. "
    "THE FILE WAS KEPT AS ";
inline constexpr char kRackStuck[] =
    "THE STOCK FILE stock.txt IS DAMAGED OR UNREADABLE AND COULD NOT BE KEPT ASIDE; "
    "THE STOCK STARTS EMPTY AND CANNOT BE CHANGED";
inline constexpr char kConfirmTake[] =
    "TAKE THIS PLAN FROM STOCK? THE RACK PIECES IT CUTS LEAVE THE STOCK, ITS OFFCUTS JOIN IT.";
inline constexpr char kPlanTakenAlready[] = "THIS PLAN HAS BEEN TAKEN FROM STOCK ALREADY";
inline constexpr char kStalePlan[] =
    "THE STOCK HAS CHANGED SINCE THIS PLAN WAS MADE; PRESS CUT FOR A PLAN FROM THE STOCK AS IT IS";
inline constexpr char kNoRoomForOffcuts[] = "THE STOCK HAS NO ROOM FOR THE OFFCUTS OF THIS PLAN";
// UNDO TAKE when offcuts of the take were deleted or changed since; followed by those
// gone, "<count> x <length>" each, separated by ", ".
inline constexpr char kUndoOffcutsGone[] =
    "SOME OFFCUTS OF THE LAST TAKE ARE NO LONGER IN STOCK. PUT BACK THE PIECES IT TOOK AND "
    "TAKE OFF ONLY ITS OFFCUTS STILL THERE? NOT IN STOCK: ";
inline constexpr char kUndoNoRoom[] =
    "THE STOCK HAS NO ROOM FOR THE PIECES OF THE LAST TAKE; IT WAS NOT UNDONE";
inline constexpr char kMinOffcutNotValid[] =
    "MIN OFFCUT must be empty or a decimal value not below 0.";

// A second start in a working directory where the program runs, when the running one
// cannot be reached to bring it to the front.
inline constexpr char kAlreadyRunning[] = "KESTOR ALREADY RUNS IN THIS WORKING DIRECTORY";

// Printing the report.
inline constexpr char kNoPrinter[] = "NO PRINTER AVAILABLE";
inline constexpr char kPrintFailed[] = "UNABLE TO PRINT";

}  // namespace kestor
