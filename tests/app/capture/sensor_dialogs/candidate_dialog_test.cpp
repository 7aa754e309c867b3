// The candidate sensor map dialog around a hub's actor: OK applies the picture once and closes,
// a close by the title bar applies nothing, and the removal of its own actor, and only that,
// closes it. The dialog runs as the equipment delegate runs it: through the modal runner.
#include <QPushButton>
#include <QTimer>

#include <memory>

#include <gtest/gtest.h>

#include "dialog_rigs.h"
#include "view_events.h"

namespace {

namespace ts = tlcore::solver;
using sensormaptest::kFloatingA;
using sensormaptest::kFloatingB;

using DialogRig = sensormaptest::CandidateDialogRig;

int bindingCalls() {
  return static_cast<int>(ckdouble::CallsTo("CkBindSensor").size() +
                          ckdouble::CallsTo("CkRemoveSensor").size());
}

TEST(CandidateDialog, IsBuiltAsGiven) {
  DialogRig rig;
  EXPECT_EQ(rig.dialog->minimumSize(), QSize(700, 500));
  EXPECT_FALSE(rig.dialog->windowFlags() & Qt::WindowContextHelpButtonHint);
  EXPECT_TRUE(rig.dialog->windowTitle().isEmpty());
  EXPECT_EQ(rig.dialog->okButton()->text(), "   OK   ");
  EXPECT_EQ(rig.dialog->sensorMap()->parent(), rig.dialog.get());
  EXPECT_EQ(rig.dialog->sensorMap()->actor(), rig.hub.actor);
}

TEST(CandidateDialog, OkAppliesThePictureOnceAndCloses) {
  DialogRig rig;
  rig.run([&rig](QDialog& dialog) {
    dialog.show();
    modelviewtest::dropAt(rig.view(), modelviewtest::centreOf(rig.view(), 5), "2");
    rig.dialog->okButton()->click();
    EXPECT_FALSE(dialog.isVisible());
    return dialog.result();
  });
  EXPECT_EQ(ckdouble::CallsTo("CkBindSensor").size(), 2u);
  EXPECT_EQ(ckdouble::CallsTo("CkRemoveSensor").size(), 3u);
  EXPECT_EQ(rig.hub.layer.actorSolver.GetSensorId(1, rig.hub.actor), kFloatingB);
  EXPECT_EQ(rig.hub.layer.actorSolver.GetSensorId(4, rig.hub.actor), kFloatingA);
  EXPECT_EQ(rig.hub.layer.actorSolver.GetSensorCombinationMode(rig.hub.actor),
            ts::CoreSolver::kFullBody);
}

TEST(CandidateDialog, ClosingByTheTitleBarLeavesTheBindingAsItWas) {
  DialogRig rig;
  rig.run([&rig](QDialog& dialog) {
    dialog.show();
    modelviewtest::dropAt(rig.view(), modelviewtest::centreOf(rig.view(), 5), "2");
    dialog.close();  // what the title bar's button does
    return dialog.result();
  });
  EXPECT_EQ(bindingCalls(), 0);
  EXPECT_EQ(rig.hub.layer.actorSolver.GetSensorId(1, rig.hub.actor), kFloatingA);
  EXPECT_EQ(rig.hub.layer.actorSolver.GetSensorId(4, rig.hub.actor), kFloatingB);
}

TEST(CandidateDialog, TheRemovalOfItsActorClosesItAndOfAnotherDoesNot) {
  DialogRig rig;
  ts::Actor* other = rig.hub.layer.actors.AddActor(new ts::Actor, false);
  ASSERT_NE(other, nullptr);
  rig.run([&rig, other](QDialog& dialog) {
    // The dialog runs its own event loop, as the equipment delegate runs it; the actors go while
    // it waits.
    QTimer::singleShot(0, &dialog, [&rig, &dialog, other] {
      rig.hub.layer.actors.RemoveActor(other, true);
      EXPECT_TRUE(dialog.isVisible());
      rig.hub.ext.DestroyActors();  // the equipment was lost
    });
    return dialog.exec();
  });
  EXPECT_FALSE(rig.dialog->isVisible());
  EXPECT_EQ(rig.hub.layer.actors.GetActorCount(), 0);
  EXPECT_EQ(bindingCalls(), 0);
  // The dialog no longer listens once destroyed.
  rig.dialog.reset();
  rig.hub.layer.actors.AddActor(new ts::Actor, false);
  rig.hub.layer.actors.RemoveAllActors();
}

}  // namespace
