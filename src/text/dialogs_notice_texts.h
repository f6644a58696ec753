// The notice dialog's texts, as GBK bytes.
#ifndef OSTREL_TEXT_DIALOGS_NOTICE_TEXTS_H_
#define OSTREL_TEXT_DIALOGS_NOTICE_TEXTS_H_

namespace ostrel::text {

// 最新通知
inline constexpr char kNoticeCaption[] = "\xd7\xee\xd0\xc2\xcd\xa8\xd6\xaa";
// 查看详细通知...
inline constexpr char kNoticeViewButton[] = "\xb2\xe9\xbf\xb4\xcf\xea\xcf\xb8\xcd\xa8\xd6\xaa...";
// One notice of the list: the text so far, title, publisher, time.
// %s标题：%s\r\n发布人：%s\r\n发布时间：%s\r\n\r\n
inline constexpr char kNoticeEntry[] =
    "%s\xb1\xea\xcc\xe2\xa3\xba%s\r\n\xb7\xa2\xb2\xbc\xc8\xcb\xa3\xba%s\r\n\xb7\xa2\xb2\xbc\xca\xb1"
    "\xbc\xe4\xa3\xba%s\r\n\r\n";
// 获取网吧信息失败，无法启动通知查看程序！
inline constexpr char kNoticeNoBarInfo[] =
    "\xbb\xf1\xc8\xa1\xcd\xf8\xb0\xc9\xd0\xc5\xcf\xa2\xca\xa7\xb0\xdc\xa3\xac\xce\xde\xb7\xa8\xc6"
    "\xf4\xb6\xaf\xcd\xa8\xd6\xaa\xb2\xe9\xbf\xb4\xb3\xcc\xd0\xf2\xa3\xa1";
// 市中心IP地址为空，无法查看通知信息!
inline constexpr char kNoticeNoCentre[] =
    "\xca\xd0\xd6\xd0\xd0\xc4IP\xb5\xd8\xd6\xb7\xce\xaa\xbf\xd5\xa3\xac\xce\xde\xb7\xa8\xb2\xe9\xbf"
    "\xb4\xcd\xa8\xd6\xaa\xd0\xc5\xcf\xa2!";

}  // namespace ostrel::text

#endif  // OSTREL_TEXT_DIALOGS_NOTICE_TEXTS_H_
