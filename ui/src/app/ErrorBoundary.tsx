import { Component, type ErrorInfo, type ReactNode } from "react";
import { messages } from "../i18n/language";

interface State {
  failed: boolean;
}

export class ErrorBoundary extends Component<{ children: ReactNode }, State> {
  state: State = { failed: false };

  static getDerivedStateFromError(): State {
    return { failed: true };
  }

  componentDidCatch(error: unknown, info: ErrorInfo): void {
    console.error("Tessaline could not render the panel.", error, info.componentStack);
  }

  render(): ReactNode {
    if (!this.state.failed) return this.props.children;
    const text = messages().connections.renderFailure;
    return (
      <div className="error-boundary" role="alert" aria-labelledby="error-boundary-heading">
        <h1 id="error-boundary-heading">{text.heading}</h1>
        <p>{text.body}</p>
        <button type="button" className="primary" onClick={() => window.location.reload()}>
          {text.reload}
        </button>
      </div>
    );
  }
}
