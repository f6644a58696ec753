// Names and texts of the local databases (all ASCII, so GBK as they stand).
#ifndef OSTREL_TEXT_LOCALDB_TEXTS_H_
#define OSTREL_TEXT_LOCALDB_TEXTS_H_

namespace ostrel::text {

// Connection strings; "%s" is the directory without trailing slash.
inline constexpr char kCardConnectionFormat[] =
    "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%s/QELCard.mdb; Jet OLEDB:Database "
    "Password=kvm5730";
inline constexpr char kBarcodeConnectionFormat[] =
    "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%s/qelinfo.mdb; Jet OLEDB:Database "
    "Password=kvm5730";

// The directory of both databases when they are not in the host directory: a
// value of the product key.
inline constexpr char kDbPathValue[] = "DBPath";

// The tables, by name.
inline constexpr char kUserInfoName[] = "UserInfo";
inline constexpr char kTempUserInfoName[] = "TempUserInfo";
inline constexpr char kBarcodeInfoName[] = "BarcodeInfo";
inline constexpr char kBarcodeInfoUploadName[] = "BarcodeInfoUpload";

// Queries; "%s" is the filter (or the table name, then the filter).
inline constexpr char kUserInfoQuery[] = "SELECT * FROM UserInfo %s";
inline constexpr char kTempUserInfoQuery[] = "SELECT * FROM TempUserInfo %s";
inline constexpr char kCountQuery[] = "SELECT count(*) as  ncounts FROM %s %s";
inline constexpr char kCountColumn[] = "ncounts";
inline constexpr char kBarcodeInfoQuery[] = "SELECT * FROM BarcodeInfo %s";
inline constexpr char kBarcodeInfoUploadQuery[] = "SELECT * FROM BarcodeInfoUpload %s";

// Filters on the card number: as the new-log pipeline and the log upload
// write them.
inline constexpr char kCardFilter[] = "where id_num ='%s'";
// The older build's asks for the card number as user number or card number
// ("where id_usernum='%s' or id_num = '%s'"); the reader takes one column a
// query, so the two halves are asked in turn.
inline constexpr char kOlderCardFilterByUserNumber[] = "where id_usernum='%s'";
inline constexpr char kOlderCardFilterByNumber[] = "where id_num = '%s'";
inline constexpr char kBarcodeFilter[] = "where id_num='%s'";

}  // namespace ostrel::text

#endif  // OSTREL_TEXT_LOCALDB_TEXTS_H_
