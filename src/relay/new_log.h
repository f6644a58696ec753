// The new-log pipeline: what happens to one log-on or log-off event that the
// host hands to QelWriteNewLog.
#ifndef OSTREL_RELAY_NEW_LOG_H_
#define OSTREL_RELAY_NEW_LOG_H_

#include <cstdint>

#include "ostrel/id_log.h"

namespace ostrel {

// Event kinds of the record.
inline constexpr uint8_t kEventLogOff = 0;
inline constexpr uint8_t kEventLogOn = 1;
inline constexpr uint8_t kEventMachineLeft = 2;

// Normalises the record in place, completes it from the card database,
// reconciles it with the online-user list and the authentication library,
// raises the warnings and notices it calls for and writes it. The write
// step's result, or 1 for a repeated log-on, which is dropped. `text_time`
// receives the seconds of the time text the record leaves with (0 when it is
// not a valid time), which the bridges are given.
int NewLogStep(ID_LOG_RECORD* record, long* text_time);

// Stamps the billing-system code (and the current time when the time text is
// overlong) on a copy of the record and appends it to today's log of every
// log server. The store's result.
int WriteLogStep(const ID_LOG_RECORD& record);

// The code written into records for the configured billing system; 0 for a
// system without one.
uint16_t BillingSystemCode(uint32_t billing_system);

// The unactivated-card warning, on its thread's own copy of the record.
void RunUnactivatedCardWarning(const ID_LOG_RECORD& record);

}  // namespace ostrel

#endif  // OSTREL_RELAY_NEW_LOG_H_
