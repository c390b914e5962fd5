// The record of a file's outcome beside it in Printing\: read back as written, never taken from a
// record cut short (a watcher killed while writing it), nor from anything that is not one.
#include "watch/outcome_record.h"

#include <gtest/gtest.h>

#include "watch/file_choice.h"

namespace vantrelo {
namespace {

TEST(HotFolderRecords, ARecordIsReadBackWholeOrNotAtAll) {
  TOutcomeRecord failed;
  failed.name = "label (2).zpl";
  failed.index = 0x1234abcd5678ULL;
  failed.target = "label (3).zpl";
  failed.note = "Could not print label.zpl to Zebra. Error: the printer said \"paper out\"\r\nand more.";
  TOutcomeRecord printed;
  printed.name = "ラベル.prn";
  printed.printed = true;
  for (const TOutcomeRecord& record : {failed, printed}) {
    const std::string text = FormatOutcomeRecord(record);
    EXPECT_EQ(ParseOutcomeRecord(text), record);
    for (std::size_t cut = 0; cut < text.size(); ++cut)
      EXPECT_FALSE(ParseOutcomeRecord(text.substr(0, cut))) << "cut at " << cut;
    EXPECT_FALSE(ParseOutcomeRecord(text + "x"));
  }
  EXPECT_FALSE(ParseOutcomeRecord("^XA^FDlabel^FS^XZ\r\n"));
}

TEST(HotFolderRecords, ARecordsNameIsNeverAFileToPrint) {
  const std::string name = OutcomeRecordName("0123456789abcdef");
  EXPECT_EQ(name, ".vantrelo-0123456789abcdef.outcome");
  EXPECT_TRUE(IsOutcomeRecordName(name));
  EXPECT_FALSE(IsTakenName(name));
  EXPECT_FALSE(IsOutcomeRecordName("label.outcome"));
  EXPECT_FALSE(IsOutcomeRecordName(".vantrelo-.outcome"));
}

}  // namespace
}  // namespace vantrelo
