import { Component, type ReactNode } from "react";
import { RotateCcw } from "lucide-react";

interface State {
  failed: boolean;
}

export class DisplayErrorBoundary extends Component<{ children: ReactNode }, State> {
  state: State = { failed: false };

  static getDerivedStateFromError(): State {
    return { failed: true };
  }

  // The fault is not reported anywhere; the window just offers a clean remount.
  componentDidCatch(): void {}

  render() {
    if (!this.state.failed) return this.props.children;
    return (
      <div className="fixed inset-6 flex flex-col items-center justify-center gap-3 rounded-xl border border-vl-border bg-vl-bg p-5 text-center text-vl-ink shadow-vl">
        <h1 className="text-[15px] font-semibold">Something went wrong</h1>
        <p className="max-w-xs text-[12.5px] text-vl-muted">
          Vorlane hit an unexpected display state. Click below to restore the window cleanly.
        </p>
        <button
          type="button"
          className="mt-1 inline-flex items-center gap-1.5 rounded-md bg-vl-accent px-3 py-1.5 text-[12.5px] font-medium text-vl-accent-fg"
          onClick={() => this.setState({ failed: false })}
        >
          <RotateCcw size={14} />
          Restore Window
        </button>
      </div>
    );
  }
}
