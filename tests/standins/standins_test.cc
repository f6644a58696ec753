// The stand-ins for the online-user list and the authentication library, on
// real files shared by real processes.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "brantor/brantor.h"
#include "tessel/tessel.h"
#include "testing/temp_site.h"

namespace {

using ostrel::testing::TempSite;

// Registers a card at an address, with every other field fixed.
int Register(const char* card, const char* ip, long time_value = 1000) {
  return tessel_register_user(ip, "PC01", "user", 11, "110101199001011234", card, 1, "reg6",
                              "company", 0, time_value);
}

// The offsets pin the byte layout of an entry: ip 0, machine 19, name 30, a 32-bit value at 61, id
// 65, time 84, card 88, a byte at 107, text 108 and company 116. memcpy reads the integers because
// offset 61 is not 4-aligned.
TEST(TesselTest, KeepsOneEntryPerCardWithTheSharedLayout) {
  TempSite site;
  EXPECT_EQ(tessel_find_user("0000000123"), nullptr);
  EXPECT_EQ(tessel_online_count(), 0);

  ASSERT_EQ(tessel_register_user("10.0.0.5", "PC05", "Zhang", 94, "G1234", "0000000123", 3, "text6",
                                 "company", 1, 1700000000),
            1);
  const ONLINE_USER_ENTRY* entry = tessel_find_user("0000000123");
  ASSERT_NE(entry, nullptr);
  const char* bytes = reinterpret_cast<const char*>(entry);
  EXPECT_STREQ(bytes + 0, "10.0.0.5");
  EXPECT_STREQ(bytes + 19, "PC05");
  EXPECT_STREQ(bytes + 30, "Zhang");
  int32_t value;
  std::memcpy(&value, bytes + 61, 4);
  EXPECT_EQ(value, 94);
  EXPECT_STREQ(bytes + 65, "G1234");
  std::memcpy(&value, bytes + 84, 4);
  EXPECT_EQ(value, 1700000000);
  EXPECT_STREQ(bytes + 88, "0000000123");
  EXPECT_EQ(bytes[107], 3);
  EXPECT_STREQ(bytes + 108, "text6");
  EXPECT_STREQ(bytes + 116, "company");

  // A second log-on of the card replaces its entry.
  ASSERT_EQ(Register("0000000123", "10.0.0.6"), 1);
  ASSERT_EQ(Register("0000000456", "10.0.0.7"), 1);
  EXPECT_EQ(tessel_online_count(), 2);
  EXPECT_STREQ(tessel_find_user("0000000123")->ip, "10.0.0.6");
}

TEST(TesselTest, MachineStateDropsWhoeverWasOnThatMachine) {
  TempSite site;
  ASSERT_EQ(Register("0000000001", "10.0.0.1"), 1);
  ASSERT_EQ(Register("0000000002", "10.0.0.2"), 1);
  ASSERT_EQ(tessel_machine_state("10.0.0.1", "PC01", 2000), 1);
  EXPECT_EQ(tessel_find_user("0000000001"), nullptr);
  EXPECT_NE(tessel_find_user("0000000002"), nullptr);
  EXPECT_EQ(tessel_online_count(), 1);

  // The freed slot is used again; the file does not grow.
  ASSERT_EQ(Register("0000000003", "10.0.0.3"), 1);
  EXPECT_EQ(tessel_online_count(), 2);
  // The reused slot keeps online.dat at exactly two entries.
  EXPECT_EQ(std::filesystem::file_size(site.root() + "/tessel/online.dat"),
            2 * sizeof(ONLINE_USER_ENTRY));
}

// Over-long texts are cut to fit their fields: card and ip to 18 characters, machine name to 10,
// and the sixth text to 7. The full 30-character card still finds the entry, so lookup cuts the
// key the same way.
TEST(TesselTest, OverlongTextsAreCutAndStillFindTheirCard) {
  TempSite site;
  std::string card(30, '7');
  std::string ip(40, '9');
  std::string name(200, 'n');
  ASSERT_EQ(tessel_register_user(ip.c_str(), name.c_str(), name.c_str(), 1, name.c_str(),
                                 card.c_str(), 1, name.c_str(), name.c_str(), 0, 0),
            1);
  const ONLINE_USER_ENTRY* entry = tessel_find_user(card.c_str());
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(std::string(entry->card_number), card.substr(0, 18));
  EXPECT_EQ(std::string(entry->ip), ip.substr(0, 18));
  EXPECT_EQ(std::string(entry->machine_name), name.substr(0, 10));
  EXPECT_EQ(std::string(entry->reg_text6), name.substr(0, 7));
  EXPECT_EQ(entry->reserved, 0);
}

// Four processes register 25 distinct cards each at the same time, and each exits with its failure
// count. Card 1099 is child 3, card 24, so its address is 10.1.3.24.
TEST(TesselTest, ProcessesOfOneSiteShareTheList) {
  TempSite site;
  constexpr int kChildren = 4;
  constexpr int kCardsEach = 25;
  std::vector<pid_t> children;
  for (int c = 0; c < kChildren; ++c) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int failures = 0;
      for (int i = 0; i < kCardsEach; ++i) {
        std::string card = std::to_string(1000 + c * kCardsEach + i);
        std::string ip = "10.1." + std::to_string(c) + "." + std::to_string(i);
        failures += Register(card.c_str(), ip.c_str()) == 1 ? 0 : 1;
      }
      _exit(failures);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(tessel_online_count(), kChildren * kCardsEach);
  const ONLINE_USER_ENTRY* entry = tessel_find_user("1099");
  ASSERT_NE(entry, nullptr);
  EXPECT_STREQ(entry->ip, "10.1.3.24");
}

TEST(BrantorTest, UnactivatedCardsAskForTheWarning) {
  TempSite site;
  // For an unknown card the check time is 0 and user_setonline returns 1. The later file size
  // shows that this call also gives the card a slot.
  EXPECT_EQ(find_checktime_by_card("0000000123"), 0);
  EXPECT_EQ(user_setonline("0000000123", "84148234"), 1);

  ASSERT_EQ(brantor_activate_card("0000000456", 1700000123), 1);
  EXPECT_EQ(find_checktime_by_card("0000000456"), 1700000123);
  EXPECT_EQ(user_setonline("0000000456", "84148234"), 0);
  // Activating a card seen before keeps one slot for it.
  ASSERT_EQ(brantor_activate_card("0000000123", 5), 1);
  EXPECT_EQ(user_setonline("0000000123", "84148234"), 0);
  // Two cards, 123 and 456, mean exactly two slots even though 123 was seen twice.
  EXPECT_EQ(std::filesystem::file_size(site.root() + "/brantor/cards.dat"),
            2 * sizeof(BRANTOR_CARD));
}

TEST(BrantorTest, OnlineStateFollowsBothAddressForms) {
  TempSite site;
  // 10.0.0.5: the network-order bytes read as this machine's integer for
  // the log-on, the host-order value for the log-out.
  uint32_t network = inet_addr("10.0.0.5");
  std::string as_read = std::to_string(static_cast<int32_t>(network));
  std::string host_order = std::to_string(static_cast<int32_t>(ntohl(network)));

  user_setonline("0000000001", as_read.c_str());
  user_setonline("0000000002", std::to_string(static_cast<int32_t>(inet_addr("10.0.0.6"))).c_str());
  BRANTOR_CARD card{};
  ASSERT_EQ(brantor_get_card("0000000001", &card), 1);
  EXPECT_EQ(card.online, 1);
  // Unary plus compares a copy of the field, not a reference to it. The stored address is the
  // network-order value given at log-on.
  EXPECT_EQ(+card.address, network);

  // A log-out by the host-order address takes only card 1 offline. Card 2 stays online until it is
  // taken offline by card number, and an unknown card is not found.
  user_logout(0, host_order.c_str());
  ASSERT_EQ(brantor_get_card("0000000001", &card), 1);
  EXPECT_EQ(card.online, 0);
  ASSERT_EQ(brantor_get_card("0000000002", &card), 1);
  EXPECT_EQ(card.online, 1);
  user_setoutline("0000000002");
  ASSERT_EQ(brantor_get_card("0000000002", &card), 1);
  EXPECT_EQ(card.online, 0);
  EXPECT_EQ(brantor_get_card("0000000003", &card), 0);
}

}  // namespace
