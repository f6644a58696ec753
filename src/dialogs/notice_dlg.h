// The notice dialog "最新通知": the notices the operator has not acknowledged,
// oldest first, and a button that opens the notice viewer and acknowledges
// them.
#ifndef OSTREL_DIALOGS_NOTICE_DLG_H_
#define OSTREL_DIALOGS_NOTICE_DLG_H_

#include <cstdint>
#include <string>

#include "ui/ui.h"

namespace ostrel {

inline constexpr int kNoticeTemplate = 8001;
inline constexpr int kNoticeTextItem = 8002;
inline constexpr int kNoticeViewItem = 8003;
// The viewer, in the host directory.
inline constexpr char kNoticeViewerName[] = "notify";

class CNoticeDlg : public ui::DialogController {
 public:
  // `notice_path` empty: the host directory's notice file; `viewer_dir`
  // empty: the host directory.
  explicit CNoticeDlg(std::string notice_path = "", std::string viewer_dir = "");

  int DoModal() { return ui::RunDialog(this); }

  const std::string& text() const { return m_strNotice; }
  uint32_t seen_count() const { return m_nSeen; }

  int template_id() const override { return kNoticeTemplate; }
  void OnInitDialog(ui::DialogWindow* window) override;
  void OnCommand(ui::DialogWindow* window, int id) override;

 private:
  void OnViewDetails(ui::DialogWindow* window);

  std::string m_strNotice;
  uint32_t m_nSeen = 0;
  std::string notice_path_;
  std::string viewer_dir_;
};

// The viewer's arguments for a centre and bar ID, its own name first.
std::string NoticeViewerCommandLine(const std::string& centre_ip, int port,
                                    const std::string& bar_id);

}  // namespace ostrel

#endif  // OSTREL_DIALOGS_NOTICE_DLG_H_
