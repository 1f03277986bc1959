import { windowLabel } from "./bridge";
import { AppContextMenu } from "./frame/AppContextMenu";
import { DisplayErrorBoundary } from "./frame/DisplayErrorBoundary";
import { useTheme } from "./frame/theme";
import { useBrowserShortcutBlocker } from "./frame/useBrowserShortcutBlocker";
import { DashboardView } from "./dashboard/DashboardView";
import { PillView } from "./pill/PillView";
import { PopoverView } from "./popover/PopoverView";

function readLabel(): string {
  try {
    return windowLabel();
  } catch {
    return "dashboard";
  }
}

// Each window loads this page once; its view is chosen at mount.
const label = readLabel();

export function App() {
  useTheme();
  useBrowserShortcutBlocker();
  return (
    <DisplayErrorBoundary>
      {label === "pill" ? <PillView /> : label === "popover" ? <PopoverView /> : <DashboardView />}
      <AppContextMenu windowLabel={label} />
    </DisplayErrorBoundary>
  );
}
