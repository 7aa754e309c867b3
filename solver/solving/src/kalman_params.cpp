/*
 * Fills the parameter record with the solver's default tuning, either in place or as a returned
 * copy; both routes share one set of values.
 */
#include "ck/solving/kalman_params.h"

#include <cstring>

namespace ck {

void setDefaultKalmanParams(KalmanParams& p) {
  // Zeroing the whole record first gives any field not set below a defined value.
  std::memset(&p, 0, sizeof p);
  // Has to agree with frequency below: 96 frames a second.
  p.framePeriod = 1.0f / 96.0f;
  p.wERR = 0.3f;
  p.aERR = 196.03f;
  p.alpha = 5.0f;
  p.dERR = 0.0076f;
  p.gERR = 0.73028f;
  p.damp = 1.0f;
  p.damp1 = 1.0f;
  p.c = 1.32f;
  p.g = 1.0f;
  p.covarianceStart = 0.001f;
  p.frequency = 96;
  p.stick = 0;
  p.tcrrr = 0.0f;
  p.tol1 = -0.04f;
  p.tol2 = -0.02f;
  p.tol3 = 0.012f;
  p.atol = 0.4f;
  p.vtol = 0.4f;
  p.KBodyX = 0.65f;
  p.kBodyV = 0.13f;
  p.kFeetX = 0.895f;
  p.kFeetV = 0.895f;
  p.kFeetZ = 0.65f;
  p.hipContactHeight = 1.2f;
  p.comAccThreshold = 0.8f;
  p.forcedContact = 1;
  p.feetContacts = 1;
  p.handContacts = 0;
  p.hipContact = 0;
}

KalmanParams defaultKalmanParams() {
  KalmanParams p;
  setDefaultKalmanParams(p);
  return p;
}

}  // namespace ck
