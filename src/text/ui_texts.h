// The message boxes' own button texts, as GBK bytes (the system's standard
// boxes, not texts of this system).
#ifndef OSTREL_TEXT_UI_TEXTS_H_
#define OSTREL_TEXT_UI_TEXTS_H_

namespace ostrel::text {

// 确定
inline constexpr char kMessageOk[] = "\xc8\xb7\xb6\xa8";
// 取消
inline constexpr char kMessageCancel[] = "\xc8\xa1\xcf\xfb";
// 是(&Y)
inline constexpr char kMessageYes[] = "\xca\xc7(&Y)";
// 否(&N)
inline constexpr char kMessageNo[] = "\xb7\xf1(&N)";

}  // namespace ostrel::text

#endif  // OSTREL_TEXT_UI_TEXTS_H_
