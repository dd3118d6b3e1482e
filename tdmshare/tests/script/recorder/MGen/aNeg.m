function varargout = aNeg(model, varargin)
  varargout = record('aNeg', model, varargin, nargout);
end
