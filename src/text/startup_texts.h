// The texts of the library's start-up, as GBK bytes.
#ifndef OSTREL_TEXT_STARTUP_TEXTS_H_
#define OSTREL_TEXT_STARTUP_TEXTS_H_

namespace ostrel::text {

// 系统检测到版本配置文件未初始化，请初始化后再使用!
inline constexpr char kStartupRefused[] =
    "\xcf\xb5\xcd\xb3\xbc\xec\xb2\xe2\xb5\xbd\xb0\xe6\xb1\xbe\xc5\xe4\xd6\xc3\xce\xc4\xbc\xfe\xce"
    "\xb4\xb3\xf5\xca\xbc\xbb\xaf\xa3\xac\xc7\xeb\xb3\xf5\xca\xbc\xbb\xaf\xba\xf3\xd4\xd9\xca\xb9"
    "\xd3\xc3!";

}  // namespace ostrel::text

#endif  // OSTREL_TEXT_STARTUP_TEXTS_H_
