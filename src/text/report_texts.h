// The older build's machine report texts, as GBK bytes.
#ifndef OSTREL_TEXT_REPORT_TEXTS_H_
#define OSTREL_TEXT_REPORT_TEXTS_H_

namespace ostrel::text {

// The billing server when none of the known ones is found.
// 未知
inline constexpr char kUnknownBillingServer[] = "\xce\xb4\xd6\xaa";
// 实名版本:%d
inline constexpr char kRealNameVersionLine[] = "\xca\xb5\xc3\xfb\xb0\xe6\xb1\xbe:%d";

}  // namespace ostrel::text

#endif  // OSTREL_TEXT_REPORT_TEXTS_H_
