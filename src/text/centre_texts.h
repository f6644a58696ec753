// Texts of the centre link, as the system prints and returns them (GBK).
#ifndef OSTREL_TEXT_CENTRE_TEXTS_H_
#define OSTREL_TEXT_CENTRE_TEXTS_H_

namespace ostrel::text {

// Standard output of the packet layer and the bar-ID check.
inline constexpr char kRqSendMachineInfoHeadFailed[] =
    "ERROR: RqSendMachineInfo send m_stPacket failure!";
inline constexpr char kRqSendMachineInfoBodyFailed[] =
    "ERROR: RqSendMachineInfo send buffer failure!";
inline constexpr char kRcvSendMachineInfoFailed[] = "ERROR:RcvSendMachineInfo Failure!";
inline constexpr char kVerifyConnectFailed[] = "Error:connect failed!\n";
inline constexpr char kVerifyRqCheckVerFailed[] = "Error:excute RqCheckVer() function failed!\n";
inline constexpr char kVerifyRcvCheckVerFailed[] = "Error:excute RcvCheckVer() function failed!\n";

// Port check results.
inline constexpr char kPortCheckConnected[] = "\xcd\xa8\xd1\xb6\xd5\xfd\xb3\xa3";  // 通讯正常
inline constexpr char kPortCheckNoAddress[] =  // 初始化Socket环境失败
    "\xb3\xf5\xca\xbc\xbb\xaf"
    "Socket"
    "\xbb\xb7\xbe\xb3\xca\xa7\xb0\xdc";
inline constexpr char kPortCheckNoSocket[] =  // 创建Socket失败
    "\xb4\xb4\xbd\xa8"
    "Socket"
    "\xca\xa7\xb0\xdc";
inline constexpr char kPortCheckNoConnection[] = "\xc1\xac\xbd\xd3\xca\xa7\xb0\xdc";  // 连接失败

// The centre's answers to an uploaded record line.
inline constexpr char kUpSuccessful[] = "OK:up successfully";
inline constexpr char kUpFailed[] = "Error:up failed";

}  // namespace ostrel::text

#endif  // OSTREL_TEXT_CENTRE_TEXTS_H_
