import { useState } from "react";
import { localStore, writeQuietly } from "../../store/storage";

const THEMES = [
  { id: "orvane", name: "Project Orvane" },
  { id: "midnight", name: "Midnight" },
] as const;

export function AppearanceView() {
  const [theme, setTheme] = useState(() => localStore.read("orvane-theme") ?? "orvane");
  const choose = (id: string) => {
    writeQuietly(localStore, "orvane-theme", id);
    document.documentElement.setAttribute("data-theme", id);
    setTheme(id);
  };
  return (
    <main className="content-page narrow-page">
      <h1>Appearance</h1>
      <section className="settings-panel" aria-labelledby="appearance-theme">
        <h2 id="appearance-theme">Theme</h2>
        <div className="appearance-options">
          {THEMES.map((option) => (
            <button
              key={option.id}
              type="button"
              className={theme === option.id ? "appearance-option selected" : "appearance-option"}
              aria-pressed={theme === option.id}
              onClick={() => choose(option.id)}
            >
              <span className={`appearance-swatch ${option.id}`} aria-hidden="true" />
              <span className="appearance-name">{option.name}</span>
              {theme === option.id ? <small>Selected</small> : null}
            </button>
          ))}
        </div>
      </section>
    </main>
  );
}
