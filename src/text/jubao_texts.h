// The Jubao bridge's texts, as GBK bytes.
#ifndef OSTREL_TEXT_JUBAO_TEXTS_H_
#define OSTREL_TEXT_JUBAO_TEXTS_H_

namespace ostrel::text {

inline constexpr char kJubaoModule[] = "jubaointerface.so";
inline constexpr char kJubaoXmlHeader[] = "<?xml version=\"1.0\" encoding=\"GB2312\"?>";
inline constexpr char kJubaoRootName[] = "root";

// Trace lines; the first argument is always the operation name.
inline constexpr char kJubaoInitialize[] = "CJubaoRealNameOpt::Initailize";
inline constexpr char kJubaoGetCertType[] = "CJubaoRealNameOpt::GetCertType";
inline constexpr char kJubaoGetOnMachState[] = "CJubaoRealNameOpt::GetOnMachState";
// %s配置没有打开
inline constexpr char kJubaoSwitchOff[] = "%s\xc5\xe4\xd6\xc3\xc3\xbb\xd3\xd0\xb4\xf2\xbf\xaa";
inline constexpr char kJubaoEntriesMissing[] =
    "%s,sendmsg:%d setnetbarid:%d  realnamecbregister:%d,savejpeg:%d";
// %s其他证件类型%d
inline constexpr char kJubaoOtherCertType[] =
    "%s\xc6\xe4\xcb\xfb\xd6\xa4\xbc\xfe\xc0\xe0\xd0\xcd%d";
// %s无法识别的上下机类型%d
inline constexpr char kJubaoUnknownState[] =
    "%s\xce\xde\xb7\xa8\xca\xb6\xb1\xf0\xb5\xc4\xc9\xcf\xcf\xc2\xbb\xfa\xc0\xe0\xd0\xcd%d";
inline constexpr char kJubaoSending[] = "send -%s";

// Reasons written into the caller's error buffer.
// 参数错误
inline constexpr char kJubaoBadArguments[] = "\xb2\xce\xca\xfd\xb4\xed\xce\xf3";
// 申请内容失败
inline constexpr char kJubaoNoMemory[] = "\xc9\xea\xc7\xeb\xc4\xda\xc8\xdd\xca\xa7\xb0\xdc";

}  // namespace ostrel::text

#endif  // OSTREL_TEXT_JUBAO_TEXTS_H_
