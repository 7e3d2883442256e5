// Where each on-or-off fault mode acts and what it does there. The cluster's normal path knows
// no fault modes: it calls ApplyFaults at the console answer's hooks, and asks Faults::Has at the
// two points whose fault changes the path itself (refusing a create, flooding a watch).
//
//   if (ApplyFaults(FaultPoint::kInsteadOfAnswer, faults, answer)) return;
#pragma once

#include <span>
#include <string_view>

#include "tools/devcluster/faults.h"

namespace orx::devcluster {

struct ConsoleAnswer;

enum class FaultPoint {
  kCreate,           // a console request is created; the create route asks Has()
  kWatchStream,      // every watch stream of the requests; the watch route asks Has()
  kInsteadOfAnswer,  // the controller does the action and does not answer
  kAnswer,           // the action changes a piece of the answer before the URL is sealed
  kSealedAnswer,     // the action changes the sealed response
  kBeforeAnswer,     // the action writes a status before the answer's
  kErrorAnswer,      // an injected route error is written; WriteInjectedError asks Has()
  kDiscovery,        // /api or /apis is answered; the discovery routes ask Has()
};

struct SwitchFault {
  FaultMode mode;
  std::string_view name;
  FaultPoint point;
  // At the controller's points; null at the others.
  void (*act)(ConsoleAnswer& answer);
  std::string_view help;
};

// Every on-or-off mode, in FaultMode order, which is also the order in which they act.
std::span<const SwitchFault> SwitchFaults();

// Runs the actions of the modes of `faults` that act at `point`, logging each; true when the
// answer is finished (a mode took its place, or the request is gone).
bool ApplyFaults(FaultPoint point, const Faults& faults, ConsoleAnswer& answer);

}  // namespace orx::devcluster
