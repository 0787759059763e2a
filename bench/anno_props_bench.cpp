// The annotation panel's property window: 1,000 focus changes between a
// rectangle and a callout (each refills the grid from the focused object),
// against the same property grid filled directly with the same rows as
// often, from values set without reading any object, in the same run.
// Five rounds each, medians. Target: at most 2 times the anchor.
#include <cstdio>
#include <vector>

#include "BenchGui.h"
#include "BenchRounds.h"
#include "annotations/VXAnnoContainer.h"
#include "annotations/VXAnnoLayer.h"
#include "annotations/VXAnnoRegion.h"
#include "base/VXProperty.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/tasks/RKTasksAnnotations.h"
#include "src/app/viewer/VXAnnoContainerPropertyWnd.h"
#include "src/app/viewer/VXAnnoContainerWnd.h"

namespace {

// Compares a property window that follows the focus with a grid filled by hand. Two objects of one
// layer take the focus in turn, and the panel is told of each change directly; then a second grid
// under the same host window is loaded from props, whose values are set in the loop. The rows are
// counted between the two parts, from the grid that the panel rounds leave behind. A missed target
// shows only in the printed ratio, as main still returns 0.
constexpr int kAnnoPropsBenchFocusChanges = 1000, kAnnoPropsBenchRounds = 5;
constexpr const char16_t* kAnnoPropsBenchRectangle = u"747CFC14-CBCF-4283-8B4D-34B36E482454";
constexpr const char16_t* kAnnoPropsBenchCallout = u"C720B321-93A1-4772-8FEE-81E7D901D204";

using Props = VXAnnoContainerPropertyWnd;

}  // namespace

int main(int argc, char** argv) {
  if (!StartBenchGui(argc, argv)) return 1;
  COrvidaApp app;
  app.CreateAppSettingsForTesting();
  VXAnnoContainer container(nullptr);
  VXAnnoLayer* layer = container.Layers().front();
  VXAnnoObject* objects[2] = {
      VXAnnoContainer::CreateInstance(layer, VXAnnoObject::classShape, kAnnoPropsBenchRectangle),
      VXAnnoContainer::CreateInstance(layer, VXAnnoObject::classCallout, kAnnoPropsBenchCallout)};
  for (VXAnnoObject* object : objects) {
    if (!object) return 1;
    layer->AddObject(object, nullptr, true);
  }
  // Two of the three faces carry the same name, so the list of persons has a duplicate in it.
  for (const char16_t* name : {u"Bert", u"Anna", u"Bert"}) {
    auto* face = new VXAnnoRegion(layer);
    if (!face->CreateFace(CRKTaskAnnotations::kFaceShapeId, Gdiplus::RectF(0.1f, 0.1f, 0.2f, 0.2f))) return 1;
    layer->AddObject(face, nullptr, true);
    face->SetTag(name);
  }

  CWnd host;
  if (!host.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 800), nullptr, 0)) return 1;
  VXAnnoContainerWnd panel;
  if (!panel.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 800), &host, 101)) return 1;
  panel.SetContainer(&container, layer->ID());
  // The cast gives null if the child is absent or of another type, and the run then ends before
  // any timing.
  auto* window = dynamic_cast<Props*>(panel.GetChild(VXAnnoContainerWnd::eChildProperty));
  if (!window) return 1;
  BenchGuiLetTheWindowShow();

  // The anchor: a grid of its own, the same templates, the same containers.
  VXPropertyXTPGrid grid;
  if (!grid.Create(CRect(0, 0, 300, 600), &host, 200)) return 1;
  Props::CProps props;
  std::vector<VXPropertyContainer*> shown;
  // shown holds plain pointers obtained from props, so props must stay alive for as long as the
  // grid is loaded from them.
  for (int id : {Props::eContainerBase, Props::eContainerShape, Props::eContainerText, Props::eContainerPersons})
    shown.push_back(props.VXPGetPropertyContainer(id));
  // The same three tags as on the faces, sorted and with the duplicate kept; this text stays the
  // same through all fills.
  props.VXPGetProperty(Props::ePropPersons)->SetString(u"Anna; Bert; Bert");

  int rows = 0;
  std::vector<double> ours, anchor;
  for (int round = 0; round < kAnnoPropsBenchRounds; ++round)
    ours.push_back(bench_tools::TimeMs([&] {
      for (int i = 0; i < kAnnoPropsBenchFocusChanges; ++i) {
        VXAnnoObject* object = objects[i % 2];
        // The layer's focus moves first, so it already names the new object when the panel is
        // told.
        layer->FocusObject(object);
        panel.OnObjectFocused(object);
      }
    }));
  // The last change of a round has i = 999, which picks objects[1], so the rows counted are those
  // shown for the callout.
  for (int id = 0; id <= Props::ePropPersons; ++id) rows += window->GetGrid().FindItemByID(id) ? 1 : 0;
  for (int round = 0; round < kAnnoPropsBenchRounds; ++round)
    anchor.push_back(bench_tools::TimeMs([&] {
      for (int i = 0; i < kAnnoPropsBenchFocusChanges; ++i) {
        // Walks the ids as one unbroken range, so every property from ePropLocX to ePropScaleY
        // must take a real number. The values switch between 0.25 and 0.5, so each fill differs
        // from the one before.
        for (int id = Props::ePropLocX; id <= Props::ePropScaleY; ++id)
          props.VXPGetProperty(id)->SetReal(0.25 * (i % 2 + 1));
        props.VXPGetProperty(Props::ePropAlpha)->SetInt(i % 2 ? 50 : 100);
        props.VXPGetProperty(Props::ePropTag)->SetString(i % 2 ? u"one" : u"two");
        grid.LoadContainers(shown, true);
      }
    }));
  const double mine = bench_tools::MedianOf(ours), base = bench_tools::MedianOf(anchor);
  std::printf("annotation property window: %d focus changes, %d rows shown\n", kAnnoPropsBenchFocusChanges, rows);
  std::printf("  Orvida: %8.2f ms (%.1f us a fill)\n", mine, mine * 1000.0 / kAnnoPropsBenchFocusChanges);
  std::printf("  anchor: the grid filled directly with the same rows: %8.2f ms\n", base);
  std::printf("  ratio %.2f (target 2.00 at most)\n", base > 0 ? mine / base : 0.0);
  // The panel lets go of the container first; then the grid and the panel are destroyed before the
  // host, their parent.
  panel.SetContainer(nullptr, CString());
  grid.DestroyWindow();
  panel.DestroyWindow();
  host.DestroyWindow();
  return 0;
}
