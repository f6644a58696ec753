// The operator's messages are the system's own texts, byte for byte in GBK.
#include "text/scan_texts.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/encoding.h"

namespace ostrel {
namespace {

// Each constant must equal the GBK bytes converted from the UTF-8 text beside it.
TEST(ScanTextsTest, EveryMessageIsTheSystemsGbkText) {
  const struct {
    const char* gbk;
    const char* utf8;
  } texts[] = {
      {text::kScanNotLoaded, "扫描仪核心库文件加载失败，无法进行扫描！"},
      {text::kScanLibraryLoadFailed, "加载Scan动态库失败！"},
      {text::kScanCoreLoadFailed, "加载扫描核心库文件失败！"},
      {text::kScanCoreLoaded, "扫描核心库文件加载成功！"},
      {text::kScanStartFailed, "启动扫描仪失败！"},
      {text::kGScanLoadFailed, "加载GScan_Qel.dll动态库失败！"},
      {text::kGScanEntriesMissing, "加载函数指针失败！"},
      {text::kGScanCoreFailed, "加载核心库失败！"},
      {text::kScanNoTempName, "获取临时文件路径失败！"},
      {text::kScanFailedWith, "扫描失败，返回值是:%d！"},
      {text::kScanDone, "扫描成功"},
      {text::kChipReadFailed, "机读失败,请确定是否将2代证放到指定位置"},
      {text::kChipReadDone, "机读2代证信息成功"},
      {text::kRecognitionFailed, "识别失败！"},
      {text::kRecognitionDone, "识别成功！"},
      {text::kSplitNoSource, "无法读取源照片文件"},
      {text::kSplitFailed, "文件分割失败！"},
      {text::kSplitNone, "文件分割失败，没有分割出任何证件！"},
      {text::kSplitSeveral, "文件分割失败，分割成了多张证件！"},
      {text::kSplitDone, "文件分割成功"},
      {text::kLicenseLibraryMissing, "加载驾驶证扫描库文件失败！"},
      {text::kLicenseEngineFailed, "启动扫描驾驶证引擎失败！返回值%d"},
      {text::kLicenseFailed, "扫描驾驶证失败！返回值%d"},
      {text::kOrdinaryPassport, "普通护照"},
      {text::kSexMale, "男"},
      {text::kSexFemale, "女"},
  };
  for (const auto& t : texts) {
    // value_or("?") turns a failed conversion into a plain mismatch instead of an empty optional.
    EXPECT_EQ(platform::Utf8ToGbk(t.utf8).value_or("?"), t.gbk) << t.utf8;
  }
  // Two bytes a Chinese character: the texts are GB2312, not UTF-8.
  EXPECT_EQ(40u, std::string(text::kScanNotLoaded).size());
}

}  // namespace
}  // namespace ostrel
