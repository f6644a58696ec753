/*
 * Keeps the three dialog templates in one table built on first use, and converts their dialog
 * units and point sizes to pixels with fixed factors.
 */
#include "dialog_template.h"

#include "text/dialogs_audit_ip_texts.h"
#include "text/dialogs_notice_texts.h"
#include "text/dialogs_tip_texts.h"

namespace ostrel::ui {

namespace {

using K = ControlKind;

// Rounds half away from zero by moving the product half a denominator before the truncating
// division: 101 * 12 / 8 is 151.5 and gives 152. The 64-bit product keeps large inputs from
// overflowing.
int MulDiv(int number, int numerator, int denominator) {
  const long long product = static_cast<long long>(number) * numerator;
  const long long half = denominator / 2;
  return static_cast<int>(product >= 0 ? (product + half) / denominator
                                       : (product - half) / denominator);
}

// This is a function-local static, so the pointers FindTemplate returns stay valid for the life of
// the process.
const std::vector<DialogTemplate>& Templates() {
  static const std::vector<DialogTemplate> templates = {
      {8000,
       text::kAuditIpCaption,
       9,
       183,
       101,
       false,
       {
           {-1, K::kGroupBox, text::kAuditIpGroup, 9, 9, 166, 58},
           {-1, K::kLabelRight, text::kAuditIpAddressLabel, 21, 27, 38, 9},
           {8000, K::kAddress, "", 63, 23, 100, 15},
           {-1, K::kLabelRight, text::kAuditIpPortLabel, 18, 48, 41, 8},
           {8001, K::kEdit, "", 63, 45, 40, 14},
           {1, K::kButton, text::kAuditIpOkButton, 39, 75, 50, 16},
           {2, K::kButton, text::kAuditIpCancelButton, 99, 75, 50, 16},
       }},
      // Only the size and the two controls are fixed; their places are ours.
      {8001,
       text::kNoticeCaption,
       9,
       215,
       165,
       true,
       {
           {8002, K::kNoticeText, "", 7, 7, 201, 130},
           {8003, K::kButton, text::kNoticeViewButton, 7, 144, 80, 14},
       }},
      {8002,
       text::kTipCaption,
       8,
       206,
       68,
       false,
       {
           {8005, K::kLabelLeft, text::kTipPlaceholder, 7, 20, 192, 18},
           {8007, K::kDefaultButton, text::kTipButton, 71, 45, 60, 16},
       }},
  };
  return templates;
}

}  // namespace

const DialogTemplate* FindTemplate(int id) {
  for (const DialogTemplate& t : Templates()) {
    if (t.id == id) return &t;
  }
  return nullptr;
}

// Horizontal units are a quarter of the 6-pixel base width and vertical ones an eighth of 12, so a
// cx of 183 gives 274.5, rounded to 275.
int DluToPixelsX(int dlu) { return MulDiv(dlu, 6, 4); }
int DluToPixelsY(int dlu) { return MulDiv(dlu, 12, 8); }
// For example, 9 points gives 12 pixels.
int PointsToPixels(int points) { return MulDiv(points, 96, 72); }

}  // namespace ostrel::ui
