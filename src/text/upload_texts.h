// Names and texts of the log upload and the handshake (GBK).
#ifndef OSTREL_TEXT_UPLOAD_TEXTS_H_
#define OSTREL_TEXT_UPLOAD_TEXTS_H_

namespace ostrel::text {

// The status log of the opening handshake, in the host directory.
inline constexpr char kStatusLogFile[] = "voktcity.hds";

// The barcode lookup of an uploaded record: BarcodeInfo first, then
// BarcodeInfoUpload.
inline constexpr char kBarcodeFilter[] = "where id_num='%s'";

// The window told about every second failed handshake, and what it is told.
inline constexpr char kDummyPoliceTitle[] = "DummyPolice";
inline constexpr char kCentreLinkFailedNotice[] =  // 系统提示：实名程序与中心联系失败！
    "\xcf\xb5\xcd\xb3\xcc\xe1\xca\xbe\xa3\xba\xca\xb5\xc3\xfb\xb3\xcc\xd0\xf2\xd3\xeb\xd6\xd0"
    "\xd0\xc4\xc1\xaa\xcf\xb5\xca\xa7\xb0\xdc\xa3\xa1";

}  // namespace ostrel::text

#endif  // OSTREL_TEXT_UPLOAD_TEXTS_H_
