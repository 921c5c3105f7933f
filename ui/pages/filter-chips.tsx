export interface FilterChipsProps<Id extends string> {
  label: string;
  chips: readonly { id: Id; label: string }[];
  active: Id;
  onSelect(id: Id): void;
}

/** A row of filter chips, one of them active. Pressing the active chip changes nothing. */
export function FilterChips<Id extends string>({ label, chips, active, onSelect }: FilterChipsProps<Id>) {
  return (
    <div class="shell-filter-bar" role="group" aria-label={label}>
      {chips.map((chip) => {
        const isActive = chip.id === active;
        return (
          <button
            key={chip.id}
            type="button"
            class={isActive ? 'shell-filter-chip shell-filter-chip-active' : 'shell-filter-chip'}
            aria-pressed={isActive}
            onClick={() => {
              if (!isActive) onSelect(chip.id);
            }}
          >
            {chip.label}
          </button>
        );
      })}
    </div>
  );
}
