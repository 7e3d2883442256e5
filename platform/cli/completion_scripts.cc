// The completion scripts. Each asks the program itself for the candidates through the
// completion request, so the scripts stay the same however the command tree changes.
#include <cctype>

#include "platform/cli/completion.h"

namespace orx::cli {
namespace {

// A shell identifier made from the program name.
std::string Identifier(const std::string& program) {
  std::string out;
  // isalnum is undefined for a negative char, which a non-ASCII byte may be, hence the cast.
  // "my'vm" becomes "my_vm".
  for (char c : program) out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  // A leading digit needs no care, because the scripts put an underscore in front of each @IDENT@.
  return out.empty() ? "_" : out;
}

// The program name as one single-quoted shell word.
std::string SingleQuoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') {
      // Nothing can be escaped inside single quotes, so the word is closed, an escaped quote added
      // and the word reopened: my'vm becomes 'my'\''vm'.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

// PowerShell writes a quote inside a single-quoted string by doubling it: my'vm becomes 'my''vm'.
std::string PowerShellQuoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

// Works on its own copy of the template, one placeholder after the other. The leading @ is part of
// the key, so the pass for @QUOTED@ does not hit the end of @PSQUOTED@.
std::string Fill(std::string script, const std::string& program, bool descriptions) {
  auto replace = [&](const std::string& key, const std::string& value) {
    // A key the template lacks is simply not found. Searching on behind the inserted value keeps a
    // value that contains its own key from looping forever.
    for (auto at = script.find(key); at != std::string::npos; at = script.find(key, at + value.size())) {
      script.replace(at, key.size(), value);
    }
  };
  replace("@IDENT@", Identifier(program));
  replace("@QUOTED@", SingleQuoted(program));
  replace("@PSQUOTED@", PowerShellQuoted(program));
  // Only the request word differs between the two variants; the scripts accept lines with and
  // without a tab.
  replace("@REQUEST@", descriptions ? kCompleteRequest : kCompleteRequestNoDesc);
  // Only the comment line shows the plain name; a name that spans lines stays in the comment.
  std::string plain;
  for (char c : program) plain += (c == '\n' || c == '\r') ? ' ' : c;
  replace("@PROGRAM@", plain);
  return script;
}

// The answer is split at its last colon, so colons in candidates do no harm: "a:b", newline, ":4"
// gives directive 4. Bit 4 takes back the file fallback that `complete -o default` registers.
// Where bash-completion is loaded, `-n =:` keeps "--flag=x" and "a:b" whole for the program, and
// __ltrim_colon_completions then cuts what readline already has. With 80 columns, an entry over 78
// characters is cut to 74 plus "...)", again 78, provided the longest value is under 70, so no
// value is cut. The SH delimiter is needed because the script itself contains a parenthesis
// followed by a double quote.
constexpr const char* kBash = R"SH(# bash completion for @PROGRAM@

# The word as the program will receive it, in REPLY: its quotes and backslashes taken away,
# nothing expanded.
__@IDENT@_dequote() {
    local in=$1 c quote= i
    REPLY=
    for (( i = 0; i < ${#in}; i++ )); do
        c=${in:i:1}
        if [[ $quote == "'" ]]; then
            if [[ $c == "'" ]]; then quote=; else REPLY+=$c; fi
        elif [[ $quote == '"' ]]; then
            if [[ $c == '"' ]]; then
                quote=
            elif [[ $c == '\' ]] && (( i + 1 < ${#in} )) && [[ ${in:i+1:1} == [\"\\\$\`] ]]; then
                REPLY+=${in:i+1:1}
                (( ++i ))
            else
                REPLY+=$c
            fi
        elif [[ $c == "'" || $c == '"' ]]; then
            quote=$c
        elif [[ $c == '\' ]] && (( i + 1 < ${#in} )); then
            REPLY+=${in:i+1:1}
            (( ++i ))
        else
            REPLY+=$c
        fi
    done
}

_@IDENT@_complete() {
    local cur words cword
    if declare -F _get_comp_words_by_ref >/dev/null 2>&1; then
        _get_comp_words_by_ref -n =: cur words cword
    else
        cur="${COMP_WORDS[COMP_CWORD]}"
        words=("${COMP_WORDS[@]}")
        cword=$COMP_CWORD
    fi

    # The program sees the words as the command will, so a quoted name on the line is that name.
    local -a args=()
    local word typed REPLY
    for word in "${words[@]:1:cword-1}"; do
        __@IDENT@_dequote "$word"
        args+=("$REPLY")
    done
    __@IDENT@_dequote "$cur"
    typed=$REPLY

    local out directive line
    out=$("${words[0]}" @REQUEST@ "${args[@]}" "$typed" 2>/dev/null) || return
    directive=${out##*:}
    out=${out%:*}
    [[ $directive =~ ^[0-9]+$ ]] || directive=0
    if (( directive & 1 )); then
        return
    fi
    if (( directive & 2 )); then
        compopt -o nospace 2>/dev/null
    fi
    if (( directive & 4 )); then
        compopt +o default 2>/dev/null
    fi

    # Inserted as they are, candidates with blanks or shell characters would split or expand:
    # each is quoted, unless the word was begun with a quote, which readline then closes itself.
    local quote=1
    [[ $cur == [\"\']* ]] && quote=
    local -a values descs
    local value longest=0
    while IFS= read -r line; do
        value=${line%%$'\t'*}
        [[ -n $value && $value == "$typed"* ]] || continue
        [[ -n $quote ]] && printf -v value '%q' "$value"
        values+=("$value")
        if [[ $line == *$'\t'* ]]; then descs+=("${line#*$'\t'}"); else descs+=(""); fi
        (( ${#value} > longest )) && longest=${#value}
    done <<< "$out"

    # A single candidate goes in as it is. Several are listed as "value  (description)", cut to
    # the terminal's width; their common beginning is still only the values' own.
    COMPREPLY=()
    if (( ${#values[@]} == 1 )); then
        COMPREPLY=("${values[0]}")
    else
        local i entry cols=${COLUMNS:-80}
        for i in "${!values[@]}"; do
            entry=${values[i]}
            if [[ -n ${descs[i]} ]]; then
                printf -v entry '%-*s  (%s)' "$longest" "${values[i]}" "${descs[i]}"
                if (( ${#entry} > cols - 2 && cols > longest + 10 )); then
                    entry="${entry:0:cols-6}...)"
                fi
            fi
            COMPREPLY+=("$entry")
        done
    fi
    if declare -F __ltrim_colon_completions >/dev/null 2>&1; then
        __ltrim_colon_completions "$cur"
    fi
}

complete -o default -F _@IDENT@_complete @QUOTED@
)SH";

// zsh arrays start at 1, so words[1] is the program and the last line, without its colon, the
// directive. _describe splits an entry at its first unescaped colon, hence the escaping: value
// "a:b" with description "x" is passed as "a\:b:x". Files are offered only if no candidate was
// added and bit 4 is clear. The ending serves both ways of loading: autoloaded from fpath, the
// file runs as the function's body and must call the function it has just defined; sourced, it
// only registers it.
constexpr const char* kZsh = R"(#compdef @PROGRAM@
# zsh completion for @PROGRAM@

_@IDENT@() {
    local out directive line value desc
    local -a lines candidates
    # The words as the command will receive them: a quoted name on the line is that name.
    out=$("${words[1]}" @REQUEST@ "${(@Q)words[2,CURRENT-1]}" "${(Q)words[CURRENT]}" 2>/dev/null) || return 1
    lines=("${(@f)out}")
    directive=${lines[-1]#:}
    [[ $directive == <-> ]] || directive=0
    lines=("${(@)lines[1,-2]}")
    if (( directive & 1 )); then
        return 1
    fi
    for line in "${lines[@]}"; do
        [[ -z $line ]] && continue
        value=${line%%$'\t'*}
        desc=
        [[ $line == *$'\t'* ]] && desc=${line#*$'\t'}
        value=${value//:/\\:}
        if [[ -n $desc ]]; then
            candidates+=("$value:$desc")
        else
            candidates+=("$value")
        fi
    done
    local -a opts
    if (( directive & 2 )); then
        opts=(-S '')
    fi
    if (( ${#candidates} )); then
        _describe 'values' candidates "${opts[@]}" && return 0
    fi
    if (( ! (directive & 4) )); then
        _files
    fi
}

if [[ "${funcstack[1]}" == "_@IDENT@" ]]; then
    _@IDENT@ "$@"
else
    compdef _@IDENT@ @QUOTED@
fi
)";

// fish reads "value", tab, "description" by itself, so the lines are printed unchanged. `complete
// -f` turns file names off, which is why the function must ask for paths itself when there is no
// candidate and bit 4 is clear: directive 4 gives floor(4/4) % 2 = 1 and no paths, directive 0
// gives 0 and paths. The quotes around $current keep an empty word as an argument; without one the
// program would take the word before it for the partial.
constexpr const char* kFish = R"(# fish completion for @PROGRAM@

function __@IDENT@_complete
    set -l tokens (commandline -opc)
    # The word as the command will receive it; fish quotes what it inserts by itself.
    set -l current (string unescape -- (commandline -ct))
    set -l program $tokens[1]
    set -e tokens[1]
    set -l out ($program @REQUEST@ $tokens "$current" 2>/dev/null)
    if test (count $out) -eq 0
        return
    end
    set -l directive (string replace -r '^:' '' -- $out[-1])
    set -e out[-1]
    if not string match -qr '^[0-9]+$' -- $directive
        set directive 0
    end
    if test (math "$directive % 2") -eq 1
        return
    end
    set -l found 0
    for line in $out
        if test -n "$line"
            printf '%s\n' $line
            set found 1
        end
    end
    if test $found -eq 0; and test (math "floor($directive / 4) % 2") -eq 0
        __fish_complete_path "$current"
    end
end

complete -c @QUOTED@ -f -a '(__@IDENT@_complete)'
)";

// For `vm web-console vm` the words after the program are "web-console" and "vm"; the second is
// the partial itself, so it is dropped from $words and sent last. With an empty partial there is
// nothing to drop. The @() around the call matters when the answer is the single line ":4": a bare
// string indexed with -1 would give its last character, not its last line. A candidate without a
// description shows its value instead, since CompletionResult refuses an empty tooltip.
constexpr const char* kPowerShell = R"(# powershell completion for @PROGRAM@

Register-ArgumentCompleter -Native -CommandName @PSQUOTED@ -ScriptBlock {
    param($WordToComplete, $CommandAst, $CursorPosition)

    $elements = @($CommandAst.CommandElements |
        Where-Object { $_.Extent.StartOffset -lt $CursorPosition } |
        ForEach-Object { $_.Extent.Text })
    if ($elements.Count -eq 0) { return }
    $program = $elements[0]
    $words = @()
    if ($elements.Count -gt 1) { $words = @($elements[1..($elements.Count - 1)]) }
    # The word under the cursor travels on its own, last.
    if ($WordToComplete -ne '' -and $words.Count -gt 0) {
        $words = @($words | Select-Object -SkipLast 1)
    }
    $partial = $WordToComplete
    # Before 7.3 a native command does not receive an empty argument; a pair of quotes does.
    if ($partial -eq '' -and $PSVersionTable.PSVersion -lt [version]'7.3') { $partial = '""' }

    $out = @(& $program @REQUEST@ @words $partial 2>$null)
    if ($out.Count -eq 0) { return }
    $directive = 0
    if ($out[-1] -match '^:(\d+)$') {
        $directive = [int]$Matches[1]
        $out = @($out | Select-Object -SkipLast 1)
    }
    if ($directive -band 1) { return }

    foreach ($line in $out) {
        if ($line -eq '') { continue }
        $parts = $line -split "`t", 2
        $value = $parts[0]
        $desc = if ($parts.Count -gt 1 -and $parts[1] -ne '') { $parts[1] } else { $value }
        if (-not $value.StartsWith($WordToComplete)) { continue }
        $text = $value
        if ($value -match '[\s''"`$;,(){}@|&<>#]') { $text = "'" + $value.Replace("'", "''") + "'" }
        [System.Management.Automation.CompletionResult]::new($text, $value, 'ParameterValue', $desc)
    }
}
)";

}  // namespace

// The match is exact and case-sensitive. A shell added to kShells needs a branch here too, or its
// command would print an empty script.
std::string CompletionScript(const std::string& shell, const std::string& program, bool descriptions) {
  if (shell == "bash") return Fill(kBash, program, descriptions);
  if (shell == "zsh") return Fill(kZsh, program, descriptions);
  if (shell == "fish") return Fill(kFish, program, descriptions);
  if (shell == "powershell") return Fill(kPowerShell, program, descriptions);
  return "";
}

}  // namespace orx::cli
