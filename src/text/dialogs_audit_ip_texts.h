// The audit-server address dialog's texts, as GBK bytes.
#ifndef OSTREL_TEXT_DIALOGS_AUDIT_IP_TEXTS_H_
#define OSTREL_TEXT_DIALOGS_AUDIT_IP_TEXTS_H_

namespace ostrel::text {

// 设置网吧硬件审计服务器IP
inline constexpr char kAuditIpCaption[] =
    "\xc9\xe8\xd6\xc3\xcd\xf8\xb0\xc9\xd3\xb2\xbc\xfe\xc9\xf3\xbc\xc6\xb7\xfe\xce\xf1\xc6\xf7IP";
// 请输入宽带服务器IP地址!
inline constexpr char kAuditIpEnterAddress[] =
    "\xc7\xeb\xca\xe4\xc8\xeb\xbf\xed\xb4\xf8\xb7\xfe\xce\xf1\xc6\xf7IP\xb5\xd8\xd6\xb7!";
// 获取网吧ID和网吧名称失败!
inline constexpr char kAuditIpQueryFailed[] =
    "\xbb\xf1\xc8\xa1\xcd\xf8\xb0\xc9ID\xba\xcd\xcd\xf8\xb0\xc9\xc3\xfb\xb3\xc6\xca\xa7\xb0\xdc!";
// The confirmation question: bar ID, cafe name.
// 请确认以下信息是否正确，网吧ID是后十位。\n网吧ID:%s\n网吧名称:%s
inline constexpr char kAuditIpConfirm[] =
    "\xc7\xeb\xc8\xb7\xc8\xcf\xd2\xd4\xcf\xc2\xd0\xc5\xcf\xa2\xca\xc7\xb7\xf1\xd5\xfd\xc8\xb7\xa3"
    "\xac\xcd\xf8\xb0\xc9ID\xca\xc7\xba\xf3\xca\xae\xce\xbb\xa1\xa3\n\xcd\xf8\xb0\xc9ID:%s\n\xcd"
    "\xf8\xb0\xc9\xc3\xfb\xb3\xc6:%s";
// The dialog framework's own refusal of a port that is not an integer.
// 请输入一个整数。
inline constexpr char kAuditIpNotInteger[] =
    "\xc7\xeb\xca\xe4\xc8\xeb\xd2\xbb\xb8\xf6\xd5\xfb\xca\xfd\xa1\xa3";

// The dialog's controls.
// 网吧硬件审计
inline constexpr char kAuditIpGroup[] = "\xcd\xf8\xb0\xc9\xd3\xb2\xbc\xfe\xc9\xf3\xbc\xc6";
// IP地址：
inline constexpr char kAuditIpAddressLabel[] = "IP\xb5\xd8\xd6\xb7\xa3\xba";
// 通讯端口：
inline constexpr char kAuditIpPortLabel[] = "\xcd\xa8\xd1\xb6\xb6\xcb\xbf\xda\xa3\xba";
// 确定(&K)
inline constexpr char kAuditIpOkButton[] = "\xc8\xb7\xb6\xa8(&K)";
// 取消(&C)
inline constexpr char kAuditIpCancelButton[] = "\xc8\xa1\xcf\xfb(&C)";

}  // namespace ostrel::text

#endif  // OSTREL_TEXT_DIALOGS_AUDIT_IP_TEXTS_H_
