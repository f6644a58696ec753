// The countdown tip's texts, as GBK bytes.
#ifndef OSTREL_TEXT_DIALOGS_TIP_TEXTS_H_
#define OSTREL_TEXT_DIALOGS_TIP_TEXTS_H_

namespace ostrel::text {

// 提示
inline constexpr char kTipCaption[] = "\xcc\xe1\xca\xbe";
// 提示信息
inline constexpr char kTipPlaceholder[] = "\xcc\xe1\xca\xbe\xd0\xc5\xcf\xa2";
// 确定
inline constexpr char kTipButton[] = "\xc8\xb7\xb6\xa8";
// The button while counting down: the seconds left.
// 确定（%d）
inline constexpr char kTipButtonCountdown[] = "\xc8\xb7\xb6\xa8\xa3\xa8%d\xa3\xa9";

}  // namespace ostrel::text

#endif  // OSTREL_TEXT_DIALOGS_TIP_TEXTS_H_
