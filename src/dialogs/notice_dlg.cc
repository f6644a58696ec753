/*
 * Lists the notices not yet acknowledged and, on request, starts the notice viewer and
 * acknowledges them. The notice file's shown count marks how many notices were acknowledged.
 * OnInitDialog lists the notices after that count and keeps the total in m_nSeen. OnViewDetails
 * later raises the shown count to that total. Each step opens the file anew, so it is never held
 * open while the dialog waits.
 */
#include "dialogs/notice_dlg.h"

#include <cstdio>
#include <sstream>
#include <utility>
#include <vector>

#include "base/fixed_text.h"
#include "dialogs/dialog_text.h"
#include "hwaudit/notice_file.h"
#include "platform/env.h"
#include "platform/program_start.h"
#include "text/dialogs_notice_texts.h"

namespace ostrel {
namespace {

// Appends one notice by passing the text built so far and the notice's three fields into the entry
// format. Each field is read through FixedText because it may fill its array without a terminator.
std::string Entry(const std::string& so_far, const NOTICE_RECORD& notice) {
  return PrintfText(text::kNoticeEntry, so_far.c_str(), FixedText(notice.title).c_str(),
                    FixedText(notice.publisher).c_str(), FixedText(notice.time).c_str());
}

// Splits the command line into arguments at runs of whitespace; empty pieces never appear.
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

}  // namespace

std::string NoticeViewerCommandLine(const std::string& centre_ip, int port,
                                    const std::string& bar_id) {
  return std::string(kNoticeViewerName) + " qelkavenor ip=" + centre_ip +
         " port=" + std::to_string(port) + " barid=" + bar_id;
}

CNoticeDlg::CNoticeDlg(std::string notice_path, std::string viewer_dir)
    : notice_path_(std::move(notice_path)), viewer_dir_(std::move(viewer_dir)) {}

void CNoticeDlg::OnInitDialog(ui::DialogWindow* window) {
  m_strNotice = window->GetItemText(kNoticeTextItem);
  CNoticeFile file;
  file.Open(false, notice_path_);
  const uint32_t shown = file.GetShownCount();
  const uint32_t count = file.GetCount();
  // Reads the notices from the shown count up to the total. A record that fails to read is left
  // out but still counts as seen, since m_nSeen takes the total.
  for (uint32_t i = shown; i < count; ++i) {
    NOTICE_RECORD notice;
    if (file.ReadNotice(i, &notice) == 1) m_strNotice = Entry(m_strNotice, notice);
  }
  m_nSeen = count;
  window->SetItemText(kNoticeTextItem, m_strNotice);
  file.Close();
}

void CNoticeDlg::OnCommand(ui::DialogWindow* window, int id) {
  if (id == kNoticeViewItem) {
    OnViewDetails(window);
    return;
  }
  DialogController::OnCommand(window, id);
}

void CNoticeDlg::OnViewDetails(ui::DialogWindow* window) {
  BAR_INFO info;
  {
    // Scoped so the read-only file is closed before the viewer starts and is reopened for writing
    // afterwards.
    CNoticeFile file;
    file.Open(false, notice_path_);
    if (file.ReadBarInfo(&info) != 1) {
      window->ShowMessage(OkMessage(text::kNoticeNoBarInfo));
      return;
    }
  }
  const std::string centre_ip = FixedText(info.centre_ip);
  if (centre_ip.empty() || info.centre_port <= 0) {
    window->ShowMessage(OkMessage(text::kNoticeNoCentre));
    return;
  }
  // An empty viewer_dir_ falls back to the host directory, which is also the viewer's working
  // directory.
  const std::string dir = viewer_dir_.empty() ? platform::HostDirectory() : viewer_dir_;
  // Whether the viewer started is not examined, as with the system's own
  // start of it.
  platform::StartProgram(
      platform::JoinPath(dir, kNoticeViewerName),
      Words(NoticeViewerCommandLine(centre_ip, info.centre_port, FixedText(info.bar_id))), dir);
  {
    CNoticeFile file;
    // Another acknowledgement may have gone further meanwhile; the count
    // never goes back.
    if (file.Open(true, notice_path_) && file.GetShownCount() < m_nSeen) {
      file.SetShownCount(m_nSeen);
    }
  }
  window->EndDialog(ui::kIdOk);
}

}  // namespace ostrel
