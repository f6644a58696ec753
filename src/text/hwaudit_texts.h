// The hardware-audit client's texts, as GBK bytes.
#ifndef OSTREL_TEXT_HWAUDIT_TEXTS_H_
#define OSTREL_TEXT_HWAUDIT_TEXTS_H_

namespace ostrel::text {

// The messages of a sent record; each fits the caller's 24-byte buffer.
// 要发送的内容不允许为空!
inline constexpr char kHwEmptyData[] =
    "\xd2\xaa\xb7\xa2\xcb\xcd\xb5\xc4\xc4\xda\xc8\xdd\xb2\xbb\xd4\xca\xd0\xed\xce\xaa\xbf\xd5!";
// 连接硬件审计机器失败!
inline constexpr char kHwConnectFailed[] =
    "\xc1\xac\xbd\xd3\xd3\xb2\xbc\xfe\xc9\xf3\xbc\xc6\xbb\xfa\xc6\xf7\xca\xa7\xb0\xdc!";
// 发送信息失败!
inline constexpr char kHwSendFailed[] = "\xb7\xa2\xcb\xcd\xd0\xc5\xcf\xa2\xca\xa7\xb0\xdc!";
// 发送成功!
inline constexpr char kHwSent[] = "\xb7\xa2\xcb\xcd\xb3\xc9\xb9\xa6!";
// 硬件审计返回错误!
inline constexpr char kHwServerError[] =
    "\xd3\xb2\xbc\xfe\xc9\xf3\xbc\xc6\xb7\xb5\xbb\xd8\xb4\xed\xce\xf3!";

// Written to the debug output after an identity reply, before the address.
// 中心IP：
inline constexpr char kHwCentreIpTrace[] = "\xd6\xd0\xd0\xc4IP\xa3\xba";

// The older build's notice query, on the debugger output.
// 硬件通知汇报 服务器  Host:%s,Port:%d
inline constexpr char kOlderNoticeServerLine[] =
    "\xd3\xb2\xbc\xfe\xcd\xa8\xd6\xaa\xbb\xe3\xb1\xa8 \xb7\xfe\xce\xf1\xc6\xf7  Host:%s,Port:%d";
// 连接硬件失败!
inline constexpr char kOlderNoticeConnectFailed[] =
    "\xc1\xac\xbd\xd3\xd3\xb2\xbc\xfe\xca\xa7\xb0\xdc!";
// 获取到硬件通知汇报返回数据内容长度:%d
inline constexpr char kOlderNoticeLengthLine[] =
    "\xbb\xf1\xc8\xa1\xb5\xbd\xd3\xb2\xbc\xfe\xcd\xa8\xd6\xaa\xbb\xe3\xb1\xa8\xb7\xb5\xbb\xd8"
    "\xca\xfd\xbe\xdd\xc4\xda\xc8\xdd\xb3\xa4\xb6\xc8:%d";
// 有通知内容，标题:%s
inline constexpr char kOlderNoticeTitleLine[] =
    "\xd3\xd0\xcd\xa8\xd6\xaa\xc4\xda\xc8\xdd\xa3\xac\xb1\xea\xcc\xe2:%s";

}  // namespace ostrel::text

#endif  // OSTREL_TEXT_HWAUDIT_TEXTS_H_
