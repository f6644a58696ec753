// The event pipeline's and the audit bridges' texts, as GBK bytes.
#ifndef OSTREL_TEXT_RELAY_TEXTS_H_
#define OSTREL_TEXT_RELAY_TEXTS_H_

namespace ostrel::text {

// Window titles of the programs the events are relayed to.
// 澜序实名登记管理系统
inline constexpr char kRegistrationWindowTitle[] =
    "\xc0\xbd\xd0\xf2\xca\xb5\xc3\xfb\xb5\xc7\xbc\xc7\xb9\xdc\xc0\xed\xcf\xb5\xcd\xb3";
// NET110互联网信息安全审计管理系统5.1
inline constexpr char kNet110WindowTitle[] =
    "NET110\xbb\xa5\xc1\xaa\xcd\xf8\xd0\xc5\xcf\xa2\xb0\xb2\xc8\xab\xc9\xf3\xbc\xc6\xb9\xdc\xc0\xed"
    "\xcf\xb5\xcd\xb3"
    "5.1";
// 讯奇公民身份录入系统
inline constexpr char kCitizenIdWindowTitle[] =
    "\xd1\xb6\xc6\xe6\xb9\xab\xc3\xf1\xc9\xed\xb7\xdd\xc2\xbc\xc8\xeb\xcf\xb5\xcd\xb3";

// The user name of an event whose card holder is unknown.
// 非法使用
inline constexpr char kUnknownUserName[] = "\xb7\xc7\xb7\xa8\xca\xb9\xd3\xc3";

// The machine-change tip: card number, old address, new address.
// 卡号:%s 从机器%s换到%s
inline constexpr char kMachineChangeTip[] =
    "\xbf\xa8\xba\xc5:%s \xb4\xd3\xbb\xfa\xc6\xf7%s\xbb\xbb\xb5\xbd%s";
// The unactivated-card warning: card number, client address.
// 上网卡号(%s)未刷卡激活,上机IP为：%s。\n公安机关提醒你，请勿绕开上网实名登记!
inline constexpr char kUnactivatedCardWarning[] =
    "\xc9\xcf\xcd\xf8\xbf\xa8\xba\xc5(%s)\xce\xb4\xcb\xa2\xbf\xa8\xbc\xa4\xbb\xee,"
    "\xc9\xcf\xbb\xfaIP\xce\xaa\xa3\xba%"
    "s\xa1\xa3\n\xb9\xab\xb0\xb2\xbb\xfa\xb9\xd8\xcc\xe1\xd0\xd1\xc4\xe3\xa3\xac\xc7\xeb\xce\xf0"
    "\xc8\xc6\xbf\xaa\xc9\xcf\xcd\xf8\xca\xb5\xc3\xfb\xb5\xc7\xbc\xc7!";

// The card row of the temporary-card notice.
inline constexpr char kTemporaryCardKey[] = "123";
inline constexpr char kTemporaryCardDate[] = "2006-10-10";
// 临时卡换机
inline constexpr char kTemporaryCardBarName[] = "\xc1\xd9\xca\xb1\xbf\xa8\xbb\xbb\xbb\xfa";
inline constexpr char kTemporaryCardBarId[] = "2006101012";

// The Jubao step of the pipeline.
inline constexpr char kJubaoSendFailed[] = "%s,error:%s";
inline constexpr char kJubaoSendStep[] = "SendToJubao";

// The audit library, its results as written to the debugger output.
inline constexpr char kAuditInterfaceModule[] = "AuditInterface.so";
// 调用UserLogon返回结果值：%d
inline constexpr char kUserLogonResult[] =
    "\xb5\xf7\xd3\xc3UserLogon\xb7\xb5\xbb\xd8\xbd\xe1\xb9\xfb\xd6\xb5\xa3\xba%d";
// 调用UserLogout返回结果值：%d
inline constexpr char kUserLogoutResult[] =
    "\xb5\xf7\xd3\xc3UserLogout\xb7\xb5\xbb\xd8\xbd\xe1\xb9\xfb\xd6\xb5\xa3\xba%d";

// The older build's user name of an event whose card holder is unknown.
// 未验证卡用户
inline constexpr char kOlderUnknownUserName[] = "\xce\xb4\xd1\xe9\xd6\xa4\xbf\xa8\xd3\xc3\xbb\xa7";
// The older build's message when the card database can't be opened.
// 打开数据库失败!
inline constexpr char kOlderCardDatabaseFailed[] =
    "\xb4\xf2\xbf\xaa\xca\xfd\xbe\xdd\xbf\xe2\xca\xa7\xb0\xdc!";

}  // namespace ostrel::text

#endif  // OSTREL_TEXT_RELAY_TEXTS_H_
